/*
 * Loads and saves the keyboard layouts as an XML file of "layout" elements under "root". Each
 * element holds an id, a type, a name, the key records as data, and an optional bindkey. Loading
 * keeps every layout it can read and passes over the rest, reporting one reason. A failed load or
 * any passed-over layout sets backupPending_, so the next save first copies the existing file to a
 * .bak beside it and only then overwrites it. ids_ marks the ids in use; AddLayout and
 * RemoveLayout keep it in step with layouts_, so ids stay unique.
 */
#include "configurator/data/DigiLayouts.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace configurator {
namespace {

namespace fs = std::filesystem;

// Hand-edited files may wrap a value in blanks and line ends.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A decimal number without sign; an empty text is 0.
std::optional<uint32_t> DecimalText(std::string_view text) {
  // So an empty or all-blank element reads as 0, while a sign, a fraction or a value past 32 bits
  // is refused.
  text = Trimmed(text);
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (!text.empty() && (error != std::errc() || end != text.data() + text.size())) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

fs::path LayoutFilePath(const fs::path& programFolder) {
  return programFolder / "Layout" / "layout.dat";
}

bool TDigiLayouts::LoadLayouts(const fs::path& file, bool longBarcode4600, std::string& error) {
  xml::Document document;
  switch (document.Load(file, error)) {
    case xml::LoadStatus::kMissing:
      // A missing file means no layouts rather than an error, and needs no backup.
      return true;
    case xml::LoadStatus::kFailed:
      // The unreadable file is kept as .bak before the next save replaces it.
      backupPending_ = true;
      return false;
    case xml::LoadStatus::kLoaded:
      break;
  }
  return ReadLayouts(document, longBarcode4600, error);
}

TDigiLayouts::Reading TDigiLayouts::ReadLayout(const xml::Element& element, bool longBarcode4600) {
  xml::Element idElement = element.Child("id");
  xml::Element typeElement = element.Child("type");
  xml::Element nameElement = element.Child("name");
  xml::Element dataElement = element.Child("data");
  if (!idElement || !typeElement || !nameElement || !dataElement) {
    return {Reading::kIncomplete, "an element is missing"};
  }
  xml::Element bindkeyElement = element.Child("bindkey");
  auto id = DecimalText(idElement.Text());
  auto type = DecimalText(typeElement.Text());
  // A missing bindkey reads as 0: the ternary turns the plain 0 into an engaged optional, which
  // passes the check below.
  auto bindkey = bindkeyElement ? DecimalText(bindkeyElement.Text()) : 0;
  if (!id || !type || !bindkey) return {Reading::kUnreadable, "a number cannot be read"};
  if (!FindKeyboardType(static_cast<int>(*type))) {
    return {Reading::kUnreadable, "no such keyboard type"};
  }
  if (*bindkey > UINT8_MAX) return {Reading::kUnreadable, "bindkey out of range"};
  // Id 0 passes here, but AddLayout refuses it.
  if (*id > kMaxLayoutId) return {Reading::kUnreadable, "id out of range"};

  // The type has already been checked, so the initial keys come from a known row; the records then
  // override the code and kind of the keys they hold.
  auto layout = std::make_unique<TDigiLayout>(static_cast<uint8_t>(*type), longBarcode4600);
  layout->id = static_cast<int32_t>(*id);
  // The name is kept untrimmed, unlike the numbers and the data.
  layout->name = nameElement.Text();
  layout->bindkey = static_cast<uint8_t>(*bindkey);
  switch (layout->KeysFromText(Trimmed(dataElement.Text()))) {
    case KeyTextReading::kIncomplete:
      return {Reading::kIncomplete, "the keys end inside a record"};
    case KeyTextReading::kUnreadableNumber:
      return {Reading::kUnreadable, "a key number cannot be read"};
    case KeyTextReading::kRead:
      break;
  }
  if (AddLayout(std::move(layout), false) < 0) return {Reading::kUnreadable, "id 0 or taken"};
  return {Reading::kTaken, ""};
}

bool TDigiLayouts::ReadLayouts(const xml::Document& document, bool longBarcode4600,
                               std::string& error) {
  xml::Element root = document.Root("root");
  if (!root) {
    error = "no element \"root\"";
    backupPending_ = true;
    return false;
  }
  int position = 0;
  int passedOver = 0;
  bool unreadable = false;
  std::string reason;  // of the first unreadable layout, else of the first passed over
  // Nothing here clears layouts already held, so read layouts are added to them, and an id already
  // present is passed over.
  for (xml::Element element = root.Child("layout"); element;
       element = element.NextSibling("layout")) {
    ++position;
    Reading reading = ReadLayout(element, longBarcode4600);
    if (reading.outcome == Reading::kTaken) continue;
    ++passedOver;
    // If layout 2 ends inside a record and layout 5 has an unreadable key number, the reason
    // becomes "layout 5: a key number cannot be read" and the error ends with " (2 layouts passed
    // over)".
    if (reason.empty() || (reading.outcome == Reading::kUnreadable && !unreadable)) {
      reason = "layout " + std::to_string(position) + ": " + reading.reason;
    }
    unreadable = unreadable || reading.outcome == Reading::kUnreadable;
  }
  if (passedOver == 0) return true;
  backupPending_ = true;
  error = reason;
  if (passedOver > 1) error += " (" + std::to_string(passedOver) + " layouts passed over)";
  // When the only problems are layouts that end inside a record, the result is still true, but
  // error is set and a backup is pending; only an unreadable layout gives false.
  return !unreadable;
}

xml::Document TDigiLayouts::LayoutsDocument() const {
  xml::Document document;
  xml::Element root = document.CreateRoot("root");
  for (const auto& layout : layouts_) {
    xml::Element element = root.AppendChild("layout");
    element.AppendChild("id", std::to_string(layout->id));
    // to_string promotes uint8_t to int, so type and bindkey are written as decimal numbers, not
    // as characters.
    element.AppendChild("type", std::to_string(layout->type));
    element.AppendChild("name", layout->name);
    element.AppendChild("data", layout->KeysToText());
    element.AppendChild("bindkey", std::to_string(layout->bindkey));
  }
  return document;
}

bool TDigiLayouts::SaveLayouts(const fs::path& file, std::string& error) {
  std::error_code code;
  // An empty parent means the current folder, which create_directories would refuse.
  if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), code);
  if (code) {
    error = "cannot create " + file.parent_path().string() + ": " + code.message();
    return false;
  }
  // A failed backup writes nothing and leaves the flag set, so a later save tries the backup
  // again.
  if (backupPending_ && !KeepBackup(file, error)) return false;
  return LayoutsDocument().Save(file, error);
}

bool TDigiLayouts::KeepBackup(const fs::path& file, std::string& error) {
  fs::path backup = file;
  backup += ".bak";
  std::error_code code;
  // symlink_status reports a missing file without setting code, so nothing is copied and the flag
  // clears; a status that cannot be read sets code and fails below.
  if (fs::exists(fs::symlink_status(file, code))) {
    fs::copy_file(file, backup, fs::copy_options::overwrite_existing, code);
  }
  if (code) {
    error = "cannot keep " + file.string() + " as " + backup.string() + ": " + code.message();
    return false;
  }
  // Cleared after one copy, so later saves do not overwrite the .bak that holds the file as it was
  // before the first save.
  backupPending_ = false;
  return true;
}

int TDigiLayouts::AddLayout(std::unique_ptr<TDigiLayout> layout, bool newId) {
  if (newId) {
    size_t free = 1;
    while (free <= kMaxLayoutId && ids_.test(free)) ++free;
    if (free > kMaxLayoutId) return -1;
    layout->id = static_cast<int32_t>(free);
  } else if (layout->id < 1 || layout->id > kMaxLayoutId ||
             ids_.test(static_cast<size_t>(layout->id))) {
    return -1;
  }
  // ids_ and layouts_ change together, so ids_ marks exactly the ids held.
  ids_.set(static_cast<size_t>(layout->id));
  layouts_.push_back(std::move(layout));
  return Count() - 1;
}

bool TDigiLayouts::RemoveLayout(int32_t id) {
  auto found = std::find_if(layouts_.begin(), layouts_.end(),
                            [id](const auto& layout) { return layout->id == id; });
  if (found == layouts_.end()) return false;
  // The id becomes free for AddLayout to hand out again.
  ids_.reset(static_cast<size_t>(id));
  layouts_.erase(found);
  return true;
}

TDigiLayout* TDigiLayouts::FindLayout(int32_t id) {
  // The const search does the work; the cast is sound because this overload runs on a non-const
  // object.
  return const_cast<TDigiLayout*>(std::as_const(*this).FindLayout(id));
}

const TDigiLayout* TDigiLayouts::FindLayout(int32_t id) const {
  auto found = std::find_if(layouts_.begin(), layouts_.end(),
                            [id](const auto& layout) { return layout->id == id; });
  return found == layouts_.end() ? nullptr : found->get();
}

std::vector<LayoutListing> TDigiLayouts::IdsAndNames() const {
  std::vector<LayoutListing> listing;
  listing.reserve(layouts_.size());
  // Listed in layouts_ order, which is the order the layouts were added.
  for (const auto& layout : layouts_) listing.push_back({.id = layout->id, .name = layout->name});
  return listing;
}

}  // namespace configurator
