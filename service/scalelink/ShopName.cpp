/*
 * Turns the shop line of a load into the lines of the scale's shop name and delivers them in one
 * of three forms. The forms are a hex record sent as one packet (LoadShopName through SendF52),
 * text records written to the shop name CSV file, or the same text records sent one by one over
 * the connection. ParseShopLine is the common first step of each path, and an empty shop line
 * stops each of them before anything is built or sent. BuildShopNameRecord and ShopNameTextRecords
 * format the parsed lines; the scale models differ only in which path their caller picks.
 */
#include "service/scalelink/ShopName.h"

#include "common/CodePages.h"
#include "scaleproto/HexRecord.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"
#include "service/scalelink/CsvLines.h"

namespace scalelink {

namespace {

constexpr size_t kWrapWidth = 50;
constexpr size_t kMaxLineLength = 254;

// Cuts one line of at most 50 characters off the front of the text. The cut is
// made before the last space of the first 50 characters (from the third on);
// the rest keeps that space. Without one the line is 50 characters long.
std::string_view TakeWrappedLine(std::string_view& text) {
  if (text.size() <= kWrapWidth) {
    std::string_view line = text;
    text = {};
    return line;
  }
  // The search is limited to the first 50 characters, so a space further on never lengthens the
  // line. A space at index 0 or 1 is not used; the rest keeps its leading space, and a cut there
  // would give an empty or one-character line. Example: 60 characters with the last early space at
  // index 45 give a 45-character line, and the 15 left start with that space.
  size_t space = text.substr(0, kWrapWidth).rfind(' ');
  size_t length = space != std::string_view::npos && space >= 2 ? space : kWrapWidth;
  std::string_view line = text.substr(0, length);
  text.remove_prefix(length);
  return line;
}

}  // namespace

bool ParseShopLine(std::string_view shopLine, char separator, ShopNameLines& lines) {
  lines = {};
  if (shopLine.empty()) return false;
  // The first character is the separator that follows the record letter, so it is skipped and
  // never starts an empty first line.
  std::string_view text = shopLine.substr(1);
  if (text.find(separator) != std::string_view::npos) {
    for (std::string& line : lines) {
      // Each line takes the text up to the next separator; the piece after the last separator
      // fills one line and stops the loop, and pieces beyond the last line of the array are
      // dropped.
      size_t end = text.find(separator);
      line = text.substr(0, end);
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  } else {
    // What does not fit into eight lines is left out.
    for (std::string& line : lines) {
      if (text.empty()) break;
      line = TakeWrappedLine(text);
    }
  }
  // Both ways of splitting can give lines longer than 254 characters only through the separator
  // path, since wrapped lines are at most 50; the cut applies to either.
  for (std::string& line : lines) {
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
  }
  return true;
}

std::string BuildShopNameRecord(const ShopNameLines& lines, const ShopNameSettings& settings,
                                const ModelTraits& traits) {
  return ShopNameRecord(lines, {.fonts = settings.fonts,
                                .aligned = settings.alignment == 1 && traits.shopNameAlignment,
                                .iso8859Texts = traits.iso8859Texts});
}

StepResult SendF52(ScaleConnection& connection, std::string_view hexRecord) {
  std::span<uint8_t> packet = connection.PacketBuffer();
  packet[0] = kCommandWrite;
  packet[1] = kFileShopName;
  // The packet is the write command, the file byte, then the bytes the hex text decodes to,
  // written straight into the connection's buffer after those two.
  size_t length = 2 + HexToBytes(hexRecord, packet.subspan(2));
  if (!connection.Send(packet.first(length))) {
    connection.LogSocketError("SendF52", runtime::kLogError);
    return connection.SocketFailure();
  }
  // The reply is read only after this pause.
  connection.Pause(std::chrono::milliseconds(100));
  Reply reply = connection.ReadReply(1);
  if (reply.count < 0) {
    connection.LogSocketError("SendF52(2)", runtime::kLogError);
    return connection.SocketFailure();
  }
  // A reply of zero bytes is not a socket failure but falls through to the protocol error, as does
  // any byte other than ACK or the accepted byte.
  if (reply.count > 0 && (reply.value == kReplyAck || reply.value == kReplyAccepted)) {
    return StepResult::Done();
  }
  return StepResult::Failed(runtime::kResultProtocolError);
}

StepResult LoadShopName(ScaleConnection& connection, std::string_view shopLine,
                        const ShopNameSettings& settings) {
  ShopNameLines lines;
  if (!ParseShopLine(shopLine, settings.fieldSeparator, lines)) return StepResult::Stopped();
  return SendF52(connection, BuildShopNameRecord(lines, settings, connection.Traits()));
}

std::vector<std::string> ShopNameTextRecords(const ShopNameLines& lines,
                                             const ShopNameSettings& settings) {
  std::vector<std::string> records{"1,1,2\r\n"};
  for (size_t n = 0; n < lines.size(); ++n) {
    records.push_back("1," + std::to_string(n + 1) + ",0," + std::to_string(settings.fonts[n]) +
                      "," + common::AnsiToOem(Quoted(lines[n])) + "\r\n");
  }
  return records;
}

StepResult WriteShopNameFile(const CsvFileSet& files, std::string_view shopLine,
                             const ShopNameSettings& settings) {
  ShopNameLines lines;
  if (!ParseShopLine(shopLine, settings.fieldSeparator, lines)) return StepResult::Stopped();
  std::string file;
  for (const std::string& record : ShopNameTextRecords(lines, settings)) file += record;
  bool written =
      CsvFileSet::Create(files.ShopNameFile()) && CsvFileSet::Append(files.ShopNameFile(), file);
  return written ? StepResult::Done() : StepResult::Stopped();
}

StepResult SendShopNameTextRecords(ScaleConnection& connection, std::string_view shopLine,
                                   const ShopNameSettings& settings) {
  ShopNameLines lines;
  if (!ParseShopLine(shopLine, settings.fieldSeparator, lines)) return StepResult::Stopped();
  std::vector<std::string> records = ShopNameTextRecords(lines, settings);
  StepResult result;
  for (size_t n = 0; n < records.size(); ++n) {
    // The first record and line 1 both carry line number 1.
    int line = n == 0 ? 1 : static_cast<int>(n);
    StepResult sent = connection.SendRecordSm120(kCommandWrite, kFileShopName,
                                                 Sm120TextRecord(1, line, records[n]));
    // A failure with a code outweighs one without.
    if (!sent && (sent.code != 0 || result.done)) result = std::move(sent);
  }
  return result;
}

}  // namespace scalelink
