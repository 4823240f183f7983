#include "icon_image.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

// libpng's simplified interface: it reports failures in the image record
// instead of jumping out of this function with longjmp.
void writePng(const RgbaImage &image, const std::string &path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr))
    throw std::runtime_error("cannot write " + path + ": " + png.message);
}
