/*
 * Turns the network search's list text into found scales and rejected lines, either from a string
 * or from a file read through QFile. It also keeps only the scales whose address no device already
 * holds, and gives the name a found scale is added under. Lines are trimmed and blank ones skipped
 * before parsing.
 */
#include "configurator/data/SearchList.h"

#include <QFile>
#include <algorithm>

#include "configurator/data/AddressForms.h"

namespace configurator {
namespace {

// Trims spaces, tabs and line ends from both ends; text made only of them gives an empty view.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<FoundScale> ParseLine(std::string_view line) {
  const auto separator = line.find(';');
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string_view ip = Trimmed(line.substr(0, separator));
  const std::string_view kind = Trimmed(line.substr(separator + 1));
  if (!IsDeviceAddress(ip) || kind.size() != 1 || kind.front() < '0' || kind.front() > '9') {
    return std::nullopt;
  }
  return FoundScale{std::string(ip), kind.front() - '0'};
}

}  // namespace

SearchList ParseSearchList(std::string_view text) {
  SearchList list;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    // A last line with no '\n' is consumed whole, so the loop always ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    const std::optional<FoundScale> scale = ParseLine(line);
    if (!scale) {
      list.badLines.emplace_back(line);
    } else if (std::ranges::find(list.scales, scale->ip, &FoundScale::ip) == list.scales.end()) {
      list.scales.push_back(*scale);
    }
  }
  return list;
}

std::optional<SearchList> ReadSearchList(const std::filesystem::path& file, std::string& error) {
  QFile list(QString::fromStdString(file.string()));
  if (!list.open(QIODevice::ReadOnly)) {
    error = list.errorString().toStdString();
    return std::nullopt;
  }
  const QByteArray text = list.readAll();
  // A read error after a successful open is reported the same way as an open failure.
  if (list.error() != QFileDevice::NoError) {
    error = list.errorString().toStdString();
    return std::nullopt;
  }
  return ParseSearchList(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

std::vector<FoundScale> UnregisteredScales(const SearchList& list, const TDevices& devices) {
  std::vector<FoundScale> scales;
  std::ranges::copy_if(list.scales, std::back_inserter(scales),
                       [&devices](const FoundScale& scale) { return !devices.IpExists(scale.ip); });
  return scales;
}

QString FoundScaleName(std::string_view ip) {
  const auto dot = ip.rfind('.');
  const std::string_view lastOctet = dot == std::string_view::npos ? ip : ip.substr(dot + 1);
  return QStringLiteral("Весы #") +
         QString::fromLatin1(lastOctet.data(), static_cast<qsizetype>(lastOctet.size()));
}

}  // namespace configurator
