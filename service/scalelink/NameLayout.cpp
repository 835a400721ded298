/*
 * Turns a PLU name into the name lines of the scale record and their font codes. LayOutName picks
 * one of three ways: two fixed-length lines in one font, one line cut to the limit of a chosen
 * font, or the automatic layout. The automatic layout takes three length limits and five fonts
 * from the label width. It then either splits the name at | marks or splits a long name in two at
 * a space, choosing fonts by the length of each part. With long names on, every non-blank line is
 * padded at the end to 35 characters.
 */
#include "service/scalelink/NameLayout.h"

#include <array>
#include <cctype>

namespace scalelink {
namespace {

// Font code used on every line when names are long, that is, in two-group mode or with
// 36-character names.
constexpr uint8_t kFont36 = 0x34;
constexpr size_t kMaxNameLines = PluWorkRecord::kMaxNameLines;

// The limits and fonts of the automatic layout for one label width.
struct AutoLayout {
  // Fonts by use: fonts[0] for a short single line, fonts[1] and fonts[2] for medium first and
  // further lines, fonts[4] and fonts[3] for long first and further lines. A label width without
  // an entry leaves every limit and font at zero.
  size_t l1 = 0, l2 = 0, l3 = 0;
  std::array<uint8_t, 5> fonts{};
};

bool LongNames(const PluSettings& s) {
  return s.twoGroupMode || s.pluNameLen36;
}

// Applies only with import type 3, on a device whose traits allow the bench layout.
bool OneByOneBench(const PluSettings& s) {
  return s.Traits().oneByOneBench && s.line.importType == 3;
}

AutoLayout AutoLayoutOf(const PluSettings& s) {
  switch (s.labelWidth) {
    case 37:
      return {13, 17, 26, {7, 5, 5, 2, 4}};
    case 40:
    case 43:
      return {14, 19, 28, {7, 5, 5, 2, 4}};
    case 52:
      return {27, 27, 35, {7, 6, 5, 5, 4}};
    case 58:
      // On width 58, long names take precedence over the bench layout, and the bench layout over
      // the device's own fonts.
      if (LongNames(s)) return {36, 36, 36, {kFont36, kFont36, kFont36, kFont36, kFont36}};
      if (OneByOneBench(s)) return {30, 30, 30, {6, 6, 6, 6, 6}};
      return {19, 26, 38, s.Traits().nameFonts58};
    default:
      return {};
  }
}

// Font of a line of a name written with "|": by its length and whether it is the first.
uint8_t ChooseLineFont(size_t length, bool first, const AutoLayout& layout) {
  // For width 37, a part of 10 characters gets font 7, one of 15 gets 5, and one of 20 gets 4 when
  // it is the first line and 2 otherwise.
  if (length <= layout.l1) return layout.fonts[0];
  if (length <= layout.l2) return first ? layout.fonts[1] : layout.fonts[2];
  return first ? layout.fonts[4] : layout.fonts[3];
}

std::vector<PluTextLine> SplitAtBars(std::string_view name, const AutoLayout& layout) {
  std::vector<PluTextLine> lines;
  size_t start = 0;
  // At most kMaxNameLines parts are taken; text after the bar that ends the last allowed part is
  // dropped. Each part gets its font by its own length.
  while (lines.size() < kMaxNameLines) {
    size_t bar = name.find('|', start);
    std::string_view part = name.substr(start, bar == std::string_view::npos ? bar : bar - start);
    lines.push_back({std::string(part), ChooseLineFont(part.size(), lines.empty(), layout)});
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return lines;
}

// Splits a long name in two at a space near the second limit: the scan over the
// spaces stops at the first one at or beyond position l2 (or at the last one);
// the split is at the space before it, or at it when it is the first.
std::pair<std::string, std::string> SplitInTwo(std::string_view name, size_t l2) {
  std::vector<size_t> spaces;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ' ') spaces.push_back(i);
  }
  if (spaces.empty()) {
    // Without any space, the first line is cut at l2 - 2 characters and the rest goes to the
    // second line.
    size_t cut = l2 >= 2 ? l2 - 2 : 0;
    return {std::string(name.substr(0, cut)), std::string(name.substr(std::min(cut, name.size())))};
  }
  size_t stop = 0;
  while (stop + 1 < spaces.size() && spaces[stop] + 1 < l2) ++stop;
  // With spaces at 4, 9 and 14 and l2 = 12, the scan stops at the last space and the split is at
  // 9: AAAA BBBB CCCC DDDD becomes AAAA BBBB and CCCC DDDD. The space at the split is dropped.
  size_t split = stop == 0 ? spaces[0] : spaces[stop - 1];
  return {std::string(name.substr(0, split)), std::string(name.substr(split + 1))};
}

std::vector<PluTextLine> AutomaticLayout(std::string_view name, const PluSettings& s) {
  AutoLayout layout = AutoLayoutOf(s);
  if (name.find('|') != std::string_view::npos) return SplitAtBars(name, layout);
  // A name shorter than l1 stays on one line in fonts[0]. For an unknown width l1 is zero, so this
  // never applies.
  if (name.size() < layout.l1) return {{std::string(name), layout.fonts[0]}};

  auto [first, second] = SplitInTwo(name, layout.l2);
  std::vector<PluTextLine> lines{{first, 0}, {second, 0}};
  // If the second part is shorter than l2, or nameAlgorithm is on, both lines share one font: the
  // device's splitNameFont if it has one, else fonts[1]. A second part that is too long is then
  // cut to l2 - 2.
  if (second.size() < layout.l2 || s.nameAlgorithm) {
    uint8_t font = s.Traits().splitNameFont != 0 ? s.Traits().splitNameFont : layout.fonts[1];
    lines[0].font = lines[1].font = font;
    if (second.size() >= layout.l2) lines[1].text.resize(layout.l2 >= 2 ? layout.l2 - 2 : 0);
    return lines;
  }
  // Otherwise the first line takes the long first-line font, and the second line's font follows
  // its length, with fonts[3] below l3.
  lines[0].font = layout.fonts[4];
  if (second.size() < layout.l3) {
    lines[1].font = layout.fonts[3];
    return lines;
  }
  // On the bench layout, a second part over 30 characters is cut at its last space within the
  // first 30, or at 30 if there is none. The rest becomes a third line in font 6.
  if (s.labelWidth == 58 && OneByOneBench(s)) {
    constexpr size_t kBenchLine = 30;
    if (second.size() > kBenchLine) {
      size_t space = std::string_view(second).substr(0, kBenchLine).rfind(' ');
      size_t cut = space == std::string_view::npos ? kBenchLine : space;
      size_t next = space == std::string_view::npos ? kBenchLine : space + 1;
      lines.push_back({second.substr(next), 6});
      lines[1].text = second.substr(0, cut);
    }
  } else if (s.labelWidth == 58 && second.size() < 52) {
    // On width 58 without the bench layout, a second part under 52 characters gets font 3, or the
    // long-name font.
    lines[1].font = LongNames(s) ? kFont36 : 3;
    return lines;
  }
  // Every remaining case sets the second line's font to the long-name font, to 6 on the bench
  // layout, or else to 1.
  lines[1].font = LongNames(s) ? kFont36 : OneByOneBench(s) ? 6 : 1;
  return lines;
}

// Without one-line limits in the device's traits, no lines are made. An unknown font name gives
// the whole name in font 3. Otherwise the name is cut at the limit of its font code: m2, code 6,
// cuts at the seventh limit.
std::vector<PluTextLine> OneLine(std::string_view name, const PluSettings& s) {
  const auto& limits = s.Traits().oneLineNameLimits;
  if (!limits) return {};
  auto font = FontCode(s.oneLineFont);
  if (!font) return {{std::string(name), 3}};
  return {{std::string(name.substr(0, (*limits)[*font])), *font}};
}

}  // namespace

// Code = 5 for m or 0 for s, plus the digit minus 1: M3 lowers to m and gives 5 + 2 = 7, and s1
// gives 0.
std::optional<uint8_t> FontCode(std::string_view name) {
  if (name.size() != 2 || name[1] < '1' || name[1] > '5') return std::nullopt;
  char size = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  if (size != 's' && size != 'm') return std::nullopt;
  return static_cast<uint8_t>((size == 'm' ? 5 : 0) + name[1] - '1');
}

std::vector<PluTextLine> LayOutName(std::string_view name, const PluSettings& s) {
  std::vector<PluTextLine> lines;
  // The first line takes twoLineNameLength characters and the second the rest, both in one font,
  // which is 3 when the font name is unknown. A negative length counts as zero, which puts the
  // whole name on line two.
  if (s.twoLineNameEnable) {
    uint8_t font = FontCode(s.twoLineNameFont).value_or(3);
    size_t length = static_cast<size_t>(std::max(s.twoLineNameLength, 0));
    lines = {{std::string(name.substr(0, length)), font},
             {std::string(name.substr(std::min(length, name.size()))), font}};
  } else if (!s.oneLineFont.empty() && s.oneLineFont != "0") {
    lines = OneLine(name, s);
  } else {
    lines = AutomaticLayout(name, s);
  }
  if (LongNames(s)) {
    for (auto& line : lines) {
      // Non-blank lines shorter than 35 are padded with spaces to 35; blank lines and longer lines
      // are kept as they are.
      if (line.text.find_first_not_of(' ') != std::string::npos && line.text.size() < 35) {
        line.text.resize(35, ' ');
      }
    }
  }
  return lines;
}

}  // namespace scalelink
