// The icon as the theme tool handles it: read from our XPM, scaled to a
// theme size, written as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Straight (not premultiplied) RGBA, 8 bits a channel, rows top to bottom.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels; // width * height * 4 bytes

  std::uint8_t *at(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
  const std::uint8_t *at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

/// Reads the XPM at `path` in the simple form our icon uses: one character
/// a pixel, each colour `c #RRGGBB` or `c None`. Anything else throws
/// std::runtime_error saying what is wrong.
RgbaImage readXpm(const std::string &path);

/// `image` at `size` x `size`: nearest neighbour when it grows, so the
/// pixel art stays sharp; the average of the covered area when it shrinks,
/// weighted by opacity so transparent pixels lend no colour to the edges.
RgbaImage scaledTo(const RgbaImage &image, int size);

/// Writes `image` as an RGBA PNG; throws std::runtime_error on failure.
void writePng(const RgbaImage &image, const std::string &path);
