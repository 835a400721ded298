/*
 * Turns a keyboard layout into group and key records for a scale, in one of two ways. The general
 * reading walks pages in file order: each menu key that opens a new target earns a group number.
 * Later pages whose names contain that target send their PLU keys into that group. The chain
 * reading instead files every key under fixed alphabetical and numeric groups chosen by page name,
 * sorts each group, and sends them after the fixed group keys. Execute runs the chosen reading
 * into a counting sink first and only then into the connected sender; KeyboardLayoutLoad runs all
 * of it on a thread of its own.
 */
#include "service/keyboard/XmlKeyboardFile.h"

#include <algorithm>
#include <array>
#include <exception>

#include "common/Cp1251.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"
#include "service/scalelink/KeyList.h"

namespace keyboard {
namespace {

using runtime::kLogError;
using runtime::kLogTrace;
using scalelink::TGroupInfo;
using scalelink::TPluInfo;

constexpr std::string_view kStartPage = "StartPage";
// A key text or target of two quotation marks stands for none.
constexpr std::string_view kEmptyQuotes = "\"\"";

bool Blank(std::string_view text) {
  return text.empty() || text == kEmptyQuotes;
}

// FindTarget lets these three names match only a target of their own length, so a target "fresh"
// never takes them.
bool IsFreshPage(std::string_view name) {
  return name == "fresh1" || name == "fresh2" || name == "fresh3";
}

// Takes every group and key and counts the keys.
class KeyCount : public KeySink {
 public:
  // Groups pass uncounted, so only SendKey calls make a layout hold keys, and group keys count
  // just as PLU keys do.
  bool SendGroup(const TGroupInfo& /*group*/) override { return true; }
  bool SendKey(const TPluInfo& /*key*/) override {
    ++keys;
    return true;
  }
  int keys = 0;
};

// Page names of the chain's alphabetical groups 3 to 10 and the letters on their keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kChainLetters{{
    {"A", "А"},
    {"B-V", "Б-В"},
    {"G-K", "Г-К"},
    {"L-O", "Л-О"},
    {"P-S", "П-С"},
    {"T-U", "Т-У"},
    {"F-C", "Ф-Ц"},
    {"CH-IA", "Ч-Я"},
}};
// j runs from 0 to 41, so the pages run from "1-10" to "411-420" in steps of ten.
constexpr int32_t kChainNumberGroups = 42;

// The page name and group number of the chain's numeric group j.
std::pair<std::string, int32_t> ChainNumberGroup(int32_t j) {
  // Six page ranges share each ten of group numbers. For example, j=0 gives "1-10" and group 11,
  // j=5 gives "51-60" and 16, j=6 gives "61-70" and 21, and j=41 gives "411-420" and 76.
  return {std::to_string(10 * j + 1) + "-" + std::to_string(10 * j + 10),
          10 * (j / 6 + 1) + j % 6 + 1};
}

}  // namespace

TXmlKeyboardFile::TXmlKeyboardFile(TSender& sender, std::filesystem::path file)
    : sender_(sender), file_(std::move(file)) {}

int32_t TXmlKeyboardFile::Execute() {
  // The file is read whole first: a file that is no layout leaves the scale as it is.
  LayoutReading reading = ReadKeyboardLayoutFile(file_);
  if (!reading.layout) {
    runtime::Log("Неверный формат xml-документа " + file_.string() + ": " + reading.problem,
                 kLogError);
    // unreadable separates a file that could not be read from one whose text is no layout, so the
    // two get different result codes.
    return reading.unreadable ? runtime::kResultFileReadError : runtime::kResultKeyboardFormat;
  }
  // Clearing the scale for a layout that puts nothing back would leave it without a keyboard.
  if (!HoldsKeys(*reading.layout)) {
    runtime::Log("В раскладке нет ни одной кнопки для весов: " + file_.string(), kLogError);
    return runtime::kResultKeyboardFormat;
  }
  // Restarted on every load, so each load's pictures are numbered from 101 on, the same as the
  // first load's.
  sender_.RestartPictureNumbers();
  if (!sender_.Connect()) {
    sender_.Logger()("клавиатура: нет соединения: " + sender_.Failure(), kLogError);
    return runtime::kResultKeyboardConnect;
  }
  int32_t code = runtime::kResultOk;
  // The files are cleared in this order. The first refusal stops the clearing and skips the
  // reading, but the connection is still closed below.
  for (uint8_t file :
       {scalelink::kFileKeys, scalelink::kFileKeyPictures, scalelink::kFileKeyPlus}) {
    if (sender_.ClearFile(file)) continue;
    sender_.Logger()("клавиатура: файлы клавиатуры не очищены", kLogError);
    code = runtime::kResultKeyboardClear;
    break;
  }
  if (code == runtime::kResultOk) code = ReadLayout(*reading.layout, sender_);
  sender_.Disconnect();
  return code;
}

// ReadLayout is virtual, so this dry run uses the same reading, general or chain, that the scale
// will get.
bool TXmlKeyboardFile::HoldsKeys(const KeyboardLayout& layout) {
  KeyCount count;
  ReadLayout(layout, count);
  logSkips_ = false;  // the reading into the scale skips the same keys
  return count.keys > 0;
}

bool TXmlKeyboardFile::PictureRefused(const std::string& picture) const {
  // An empty picture is not refused here; each caller decides about it. A bare file name passes,
  // and any other path is refused.
  if (picture.empty() || scalelink::IsBareFileName(picture)) return false;
  // logSkips_ is set only during the dry run in HoldsKeys, so each refused key is logged once per
  // load rather than twice.
  if (!logSkips_) return true;
  sender_.Logger()("клавиатура: кнопка пропущена, картинка не из папки картинок: " +
                       common::Cp1251ToUtf8(picture),
                   kLogError);
  return true;
}

int32_t TXmlKeyboardFile::ReadLayout(const KeyboardLayout& layout, KeySink& sink) {
  // Both are reset so a second reading of the same layout numbers groups and positions exactly as
  // the first did.
  targets_.clear();
  groupKeyPosition_ = 1;
  int32_t lastMatched = -1;
  // position stays -1 until a page matches a new target or a key is sent; SendPluKey then makes it
  // 1. Pages of the same target in a row continue one run of positions.
  int32_t position = -1;
  for (const LayoutPage& page : layout.pages) {
    if (page.name.empty()) continue;
    // An inexact match only needs the page name to contain the target, with the fresh rules of
    // FindTarget.
    const int32_t target = FindTarget(page.name, false);
    if (target >= 0 && target != lastMatched) {
      lastMatched = target;
      position = 1;
    }
    // A page that no menu key opens yet has nowhere to go.
    if (page.name != kStartPage && target < 0) continue;
    // Target i is group i+2, the number its group key was given. The start page, with no target,
    // gives group 1.
    const int32_t group = target + 2;
    for (const LayoutKey& key : page.keys) {
      if (!key.menu) {
        if (!SendPluKey(sink, key, group, position)) return runtime::kResultKeyboardKey;
        continue;
      }
      // Only the first menu key to a target numbers it; repeats and blank targets add nothing.
      if (Blank(key.menuTarget) || FindTarget(key.menuTarget, true) >= 0) continue;
      // The number is taken before the send. If SendGroupKey declines or fails, the target is not
      // recorded, the next menu key reuses the number, and pages opened only by this key are
      // skipped.
      const auto number = static_cast<int32_t>(targets_.size()) + 2;
      if (SendGroupKey(sink, key, number, page.name == kStartPage ? 1 : group)) {
        targets_.push_back(key.menuTarget);
      }
    }
  }
  return runtime::kResultOk;
}

bool TXmlKeyboardFile::SendPluKey(KeySink& sink, const LayoutKey& key, int32_t group,
                                  int32_t& position) {
  // -1 means no page has set a position yet.
  if (position < 0) position = 1;
  auto plu = Blank(key.index) ? std::nullopt : LayoutInteger(key.index);
  // A key without a whole-number index or without a picture is skipped without failing the
  // reading, and it takes no position.
  if (!plu || key.picture.empty() || PictureRefused(key.picture)) return true;
  // With line1 "Яблоки" and line2 "1 кг" the name is "1 кг   Яблоки".
  TPluInfo info{.Name = key.line2 + "   " + key.line1,
                .PluNumber = *plu,
                .GroupNumber = group,
                .Position = position,
                .PictureFile = key.picture};
  if (!sink.SendKey(info)) {
    sender_.Logger()(
        "клавиатура: PLU " + std::to_string(*plu) + " не передан: " + sender_.Failure(), kLogError);
    return false;
  }
  ++position;
  return true;
}

bool TXmlKeyboardFile::SendGroupKey(KeySink& sink, const LayoutKey& key, int32_t number,
                                    int32_t parent) {
  static const std::string kFindItem = common::Utf8ToCp1251("Найти товар");
  static const std::string kFindGroup = common::Utf8ToCp1251("Найти группу");
  const std::string& name = key.firstText;
  // Layout texts come out in Windows-1251, so the two search labels are converted to it once and
  // compared there.
  if (name.empty() || name == kFindItem || name == kFindGroup) return false;
  if (key.picture.empty() || key.picture.find("arrow.jpg") != std::string::npos) return false;
  if (PictureRefused(key.picture)) return false;
  // Only a group opened from the start page gets a group record. Its key's position is number-1,
  // so group 2 takes position 1. Group keys on other pages take positions from groupKeyPosition_,
  // one count shared by every page of the reading.
  if (parent == 1 && !sink.SendGroup(TGroupInfo{.Name = name, .Number = number})) return false;
  return sink.SendKey(TPluInfo{.Name = name,
                               .PluNumber = number,
                               .GroupNumber = parent,
                               .Position = parent == 1 ? number - 1 : groupKeyPosition_++,
                               .PictureFile = key.picture,
                               .IsGroupKey = true});
}

// Returns the index of the first recorded target that the name contains, and exact demands the
// whole name. Inexact, a target "fresh" matches "fresh4" but not "fresh12", which is longer by
// more than one. Pages fresh1 to fresh3 match only a target of their own length.
int32_t TXmlKeyboardFile::FindTarget(const std::string& name, bool exact) const {
  for (size_t i = 0; i < targets_.size(); ++i) {
    const std::string& target = targets_[i];
    if (name.find(target) == std::string::npos) continue;
    if (exact && name.size() != target.size()) continue;
    if (!exact && name.size() > target.size() + 1 && target == "fresh") continue;
    if (IsFreshPage(name) && name.size() != target.size()) continue;
    return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t TDravoParser::ReadLayout(const KeyboardLayout& layout, KeySink& sink) {
  // pageGroups_ is rebuilt and the other maps are cleared so each reading starts afresh.
  MapFixedGroups();
  inherited_.clear();
  collected_.clear();
  std::vector<const LayoutPage*> aside;
  // The first two pages are the chain's own menus.
  for (size_t i = 2; i < layout.pages.size(); ++i) {
    if (!ProcessChainPage(layout.pages[i])) aside.push_back(&layout.pages[i]);
  }
  // A page named only by a menu key of a later page joins that page's group now.
  for (const LayoutPage* page : aside) ProcessChainPage(*page);
  if (collected_.empty()) return runtime::kResultOk;
  SendFixedGroups(sink);
  // Groups go in the order their first key was collected. Alphabetical groups sort by
  // KeyNameBefore and numeric ones by SortNumber, and the stable sort keeps file order among
  // equals. Positions restart at 1 in each group.
  for (auto& [group, keys] : collected_) {
    if (group.alphabetical) {
      std::stable_sort(keys.begin(), keys.end(), scalelink::KeyNameBefore);
    } else {
      std::stable_sort(keys.begin(), keys.end(), [](const TPluInfo& a, const TPluInfo& b) {
        return a.SortNumber < b.SortNumber;
      });
    }
    int32_t position = 1;
    for (TPluInfo& key : keys) {
      key.Position = position++;
      if (sink.SendKey(key)) continue;
      sender_.Logger()(
          "клавиатура: PLU " + std::to_string(key.PluNumber) + " не передан: " + sender_.Failure(),
          kLogError);
      return runtime::kResultKeyboardKey;
    }
  }
  return runtime::kResultOk;
}

void TDravoParser::MapFixedGroups() {
  pageGroups_.clear();
  for (int32_t i = 0; i < static_cast<int32_t>(kChainLetters.size()); ++i) {
    // Letter pages map to groups 3 to 10 in table order; for example, "G-K" maps to group 5.
    pageGroups_[std::string(kChainLetters[static_cast<size_t>(i)].first)] = {i + 3, true};
  }
  for (int32_t j = 0; j < kChainNumberGroups; ++j) {
    auto [name, number] = ChainNumberGroup(j);
    pageGroups_[name] = {number, false};
  }
}

void TDravoParser::SendFixedGroups(KeySink& sink) {
  // Switched first, so every name sent from here on goes out in cp866.
  sink.UseCp866Names();
  // Their results are not checked: a scale that takes nothing fails on the first key.
  sink.SendGroup(
      TGroupInfo{.Name = common::Utf8ToCp1251("По номерам"), .Number = 2, .PictureIndex = 12});
  sink.SendGroup(
      TGroupInfo{.Name = common::Utf8ToCp1251("По алфавиту"), .Number = 3, .PictureIndex = 11});
  // The letter keys sit in group 1 as PLUs 3 to 10 at positions 1 to 8. The numeric group keys sit
  // in group 2 at positions 1 to 42.
  for (int32_t i = 0; i < static_cast<int32_t>(kChainLetters.size()); ++i) {
    sink.SendKey(
        TPluInfo{.Name = common::Utf8ToCp1251(kChainLetters[static_cast<size_t>(i)].second),
                 .PluNumber = i + 3,
                 .GroupNumber = 1,
                 .Position = i + 1,
                 .IsGroupKey = true});
  }
  for (int32_t j = 0; j < kChainNumberGroups; ++j) {
    auto [name, number] = ChainNumberGroup(j);
    sink.SendKey(TPluInfo{.Name = name,
                          .PluNumber = number,
                          .GroupNumber = 2,
                          .Position = j + 1,
                          .IsGroupKey = true});
  }
}

const TDravoParser::ChainGroup* TDravoParser::LookupChainGroup(const std::string& name) const {
  // Only the part before the first '_' names the group: "G-K_2" looks up "G-K" and finds group 5.
  // The fixed map is checked before inherited_.
  const std::string key = name.substr(0, name.find('_'));
  for (const auto* groups : {&pageGroups_, &inherited_}) {
    if (auto found = groups->find(key); found != groups->end()) return &found->second;
  }
  return nullptr;
}

bool TDravoParser::ProcessChainPage(const LayoutPage& page) {
  // Empty and Copy pages count as handled, so they are never set aside for the second pass.
  if (page.name.empty() || page.name.find("Copy") != std::string::npos) return true;
  const ChainGroup* found = LookupChainGroup(page.name);
  if (!found) return false;
  const ChainGroup group = *found;
  for (const LayoutKey& key : page.keys) {
    if (key.menu) {
      // A menu key to a page not yet known passes this page's group number on to that target,
      // always as alphabetical. Main is passed over.
      if (key.menuTarget != "Main" && !LookupChainGroup(key.menuTarget)) {
        inherited_[key.menuTarget] = {group.number, true};
      }
      continue;
    }
    // "-1" means no PLU. Unlike the general reading, a key without a picture is kept.
    auto plu = key.index == "-1" ? std::nullopt : LayoutInteger(key.index);
    if (!plu || PictureRefused(key.picture)) continue;
    // collected_ is matched by group number, so an inherited page's keys join its parent's entry.
    // That entry keeps the ChainGroup, and so the sort, of the page that gave it its first key.
    auto collected = std::find_if(collected_.begin(), collected_.end(), [&](const auto& entry) {
      return entry.first.number == group.number;
    });
    if (collected == collected_.end()) collected = collected_.insert(collected_.end(), {group, {}});
    // A blank line1 becomes one space. line2 also serves as the numeric sort key, which is 0 when
    // line2 is no whole number.
    collected->second.push_back(TPluInfo{.Name = key.line1.empty() ? " " : key.line1,
                                         .SecondText = key.line2,
                                         .SortNumber = LayoutInteger(key.line2).value_or(0),
                                         .PluNumber = *plu,
                                         .GroupNumber = group.number,
                                         .PictureFile = key.picture});
  }
  return true;
}

std::unique_ptr<TXmlKeyboardFile> MakeKeyboardReader(TSender& sender, int deviceType,
                                                     std::filesystem::path file) {
  if (scalelink::TraitsOf(deviceType).chainKeyboardLayout) {
    return std::make_unique<TDravoParser>(sender, std::move(file));
  }
  return std::make_unique<TXmlKeyboardFile>(sender, std::move(file));
}

// Members are built in declaration order and thread_ is declared last, so sender_ and reader_
// exist before the thread runs Execute.
KeyboardLayoutLoad::KeyboardLayoutLoad(KeyboardTarget target, std::filesystem::path file)
    : sender_(std::move(target.address), target.port, target.deviceType, target.timeouts),
      reader_(MakeKeyboardReader(sender_, target.deviceType, std::move(file))),
      thread_([this] {
        try {
          code_ = reader_->Execute();
        } catch (const std::exception& e) {
          // Nothing leaves the thread: the failure is its code and one log line.
          sender_.Logger()(std::string("клавиатура: ") + e.what(), kLogError);
          code_ = runtime::kResultInternalError;
        }
      }) {}

// Joins so a load still running ends before the members it uses are destroyed; destroying a
// joinable std::thread would end the program.
KeyboardLayoutLoad::~KeyboardLayoutLoad() {
  WaitFor();
}

int32_t KeyboardLayoutLoad::WaitFor() {
  // The thread is joined at most once. code_ is read only after the thread has ended, so the join
  // orders the read after the thread's write.
  if (thread_.joinable()) thread_.join();
  return code_;
}

}  // namespace keyboard
