/*
 * Renders a line of UTF-8 text with FreeType into a Bitmap, as one-bit glyphs over a solid
 * background box. DrawBoldText loads the font and sets the size anew on every call. It first
 * measures the text by summing glyph advances, then paints a box of that width and the font's full
 * line height. Finally it renders each glyph monochrome at a pen that moves by the same advances.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

#include "platform/Bitmap.h"

namespace platform {

namespace {

struct Library {
  FT_Library handle = nullptr;
  ~Library() {
    if (handle != nullptr) FT_Done_FreeType(handle);
  }
};

struct Face {
  FT_Face handle = nullptr;
  ~Face() {
    if (handle != nullptr) FT_Done_Face(handle);
  }
};

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<uint8_t>(text[i]);
    // The lead byte decides the length: 110xxxxx means two bytes, 1110xxxx three and 11110xxx
    // four. A stray continuation byte or a cut-off sequence becomes '?', and only one byte is
    // skipped.
    int length = lead < 0x80         ? 1
                 : (lead >> 5) == 6  ? 2
                 : (lead >> 4) == 14 ? 3
                 : (lead >> 3) == 30 ? 4
                                     : 0;
    if (length == 0 || i + static_cast<size_t>(length) > text.size()) {
      out.push_back(U'?');
      ++i;
      continue;
    }
    // Keeps only the lead's payload bits. For "é", encoded C3 A9, 0xC3 & 0x1F gives 3, and 3 << 6
    // | 0x29 gives 0xE9.
    char32_t character = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k)
      character = character << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    out.push_back(character);
    i += static_cast<size_t>(length);
  }
  return out;
}

void SetClipped(Bitmap& bitmap, int x, int y, Rgb colour) {
  if (x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height()) bitmap.SetPixel(x, y, colour);
}

}  // namespace

bool DrawBoldText(Bitmap& bitmap, int x, int y, std::string_view text, int points, Rgb colour,
                  Rgb background, std::string& error) {
  Library library;
  // Declared after the library so it is destroyed first, since a face must be released before the
  // library that made it.
  Face face;
  if (FT_Init_FreeType(&library.handle) != 0) {
    error = "FreeType could not start";
    return false;
  }
  if (FT_New_Face(library.handle, kBoldFontPath, 0, &face.handle) != 0) {
    error = std::string("font not found: ") + kBoldFontPath;
    return false;
  }
  // The size is given in 1/64 points. For example, 12 points at 96 dpi is 16 pixels per em.
  if (points <= 0 || FT_Set_Char_Size(face.handle, 0, points * 64, 96, 96) != 0) {
    error = "font size " + std::to_string(points) + " not usable";
    return false;
  }
  std::u32string characters = DecodeUtf8(text);
  const FT_Size_Metrics& metrics = face.handle->size->metrics;
  // The metrics are 26.6 fixed point, so shifting by 6 drops the fraction. The descender is
  // negative, so the difference below is the whole line height.
  int ascent = static_cast<int>(metrics.ascender >> 6);
  int height = static_cast<int>((metrics.ascender - metrics.descender) >> 6);
  int width = 0;
  for (char32_t character : characters) {
    // A character that cannot be loaded is skipped here and in the drawing pass alike, so the box
    // matches the drawn width.
    if (FT_Load_Char(face.handle, character, FT_LOAD_DEFAULT) != 0) continue;
    width += static_cast<int>(face.handle->glyph->advance.x >> 6);
  }
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column)
      SetClipped(bitmap, x + column, y + row, background);
  }
  int pen = x;
  int baseline = y + ascent;
  for (char32_t character : characters) {
    // Mono rendering gives one bit per pixel, most significant bit first, so each pixel is either
    // set to the text colour or left as the background.
    if (FT_Load_Char(face.handle, character, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
    const FT_GlyphSlot glyph = face.handle->glyph;
    const FT_Bitmap& shape = glyph->bitmap;
    for (unsigned row = 0; row < shape.rows; ++row) {
      const unsigned char* bits = shape.buffer + static_cast<ptrdiff_t>(row) * shape.pitch;
      for (unsigned column = 0; column < shape.width; ++column) {
        if ((bits[column / 8] & (0x80 >> (column % 8))) == 0) continue;
        // bitmap_top is how far the glyph's top row lies above the baseline, so glyph rows start
        // at baseline - bitmap_top.
        SetClipped(bitmap, pen + glyph->bitmap_left + static_cast<int>(column),
                   baseline - glyph->bitmap_top + static_cast<int>(row), colour);
      }
    }
    pen += static_cast<int>(glyph->advance.x >> 6);
  }
  return true;
}

}  // namespace platform
