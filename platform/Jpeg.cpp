#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "platform/Bitmap.h"

namespace platform {

namespace {

// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back to the setjmp of the call that is running.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void ExitWithError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// A progressive file may repeat its scans without end, and each one costs a pass
// over the whole picture: past the limit the file counts as damaged.
void LimitScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number <= kMaxJpegScans) return;
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  std::snprintf(manager->message, sizeof manager->message, "JPEG has more than %d scans",
                kMaxJpegScans);
  std::longjmp(manager->jump, 1);
}

// Between setjmp and longjmp only plain data lives in these functions, so the
// jump skips no destructor.
bool Decode(std::span<const uint8_t> bytes, Bitmap& bitmap, std::vector<uint8_t>& row,
            ErrorManager& errors) {
  jpeg_decompress_struct info{};
  jpeg_progress_mgr progress{};
  progress.progress_monitor = LimitScans;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = ExitWithError;
  errors.base.output_message = IgnoreMessage;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.progress = &progress;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (!BitmapSizeAllowed(info.image_width, info.image_height)) {
    std::snprintf(errors.message, sizeof errors.message, "JPEG size out of range");
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  bitmap = Bitmap(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                  PixelFormat::Rgb24);
  row.resize(static_cast<size_t>(info.output_width) * 3);
  while (info.output_scanline < info.output_height) {
    int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (int x = 0; x < bitmap.Width(); ++x) {
      bitmap.SetPixel(x, y, {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]});
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Leaves out empty when the library failed (it fails only when memory runs out).
void Encode(const Bitmap& bitmap, int quality, std::vector<uint8_t>& row, std::vector<uint8_t>& out,
            ErrorManager& errors) {
  jpeg_compress_struct info{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = ExitWithError;
  errors.base.output_message = IgnoreMessage;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(bitmap.Width());
  info.image_height = static_cast<JDIMENSION>(bitmap.Height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      Rgb colour = bitmap.Pixel(x, y);
      row[x * 3] = colour.red;
      row[x * 3 + 1] = colour.green;
      row[x * 3 + 2] = colour.blue;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  out.assign(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
}

}  // namespace

std::optional<Bitmap> DecodeJpeg(std::span<const uint8_t> bytes, std::string& error) {
  Bitmap bitmap(0, 0, PixelFormat::Rgb24);
  std::vector<uint8_t> row;
  ErrorManager errors{};
  if (bytes.empty()) {
    error = "empty JPEG file";
    return std::nullopt;
  }
  if (!Decode(bytes, bitmap, row, errors)) {
    error = errors.message;
    return std::nullopt;
  }
  return bitmap;
}

std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality) {
  if (bitmap.Width() == 0 || bitmap.Height() == 0) return {};
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.Width()) * 3);
  std::vector<uint8_t> out;
  ErrorManager errors{};
  Encode(bitmap, quality, row, out, errors);
  return out;
}

}  // namespace platform
