#include "platform/tests/support/CraftedJpeg.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace platform::testing {

namespace {

// The scans of the progression that jpeg_simple_progression writes for one component.
constexpr int kProgressionScans = 6;

std::string ProgressiveGreyJpeg() {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  for (JSAMPLE shade = 0; info.next_scanline < info.image_height; shade += 30) {
    JSAMPLE row[8] = {shade, 255, shade, 0, shade, 255, shade, 0};
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return jpeg;
}

}  // namespace

std::string JpegWithScans(int scans) {
  std::string jpeg = ProgressiveGreyJpeg();
  // Entropy-coded data stuffs every FF, so the last FF DA starts the last scan.
  const std::string endOfImage = "\xFF\xD9";
  size_t lastScan = jpeg.rfind("\xFF\xDA");
  if (lastScan == std::string::npos || !jpeg.ends_with(endOfImage)) {
    throw std::runtime_error("libjpeg wrote no progressive JPEG");
  }
  std::string scan = jpeg.substr(lastScan, jpeg.size() - endOfImage.size() - lastScan);
  jpeg.resize(jpeg.size() - endOfImage.size());
  for (int i = kProgressionScans; i < scans; ++i) jpeg += scan;
  return jpeg + endOfImage;
}

}  // namespace platform::testing
