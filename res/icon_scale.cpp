#include "icon_image.h"

#include <algorithm>

namespace {

RgbaImage nearestNeighbour(const RgbaImage &image, int size) {
  RgbaImage out{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const std::uint8_t *from = image.at(x * image.width / size, y * image.height / size);
      std::copy(from, from + 4, out.at(x, y));
    }
  return out;
}

// The length that source cell `i` and target cell `t` share when `sources`
// and `targets` cells divide the same line, counted in steps of
// 1/(sources*targets) of it: source cell i spans [i*targets, (i+1)*targets),
// target cell t spans [t*sources, (t+1)*sources). Integers keep the weights
// exact, so a uniform area averages to its own colour.
long overlap(int i, int t, int sources, int targets) {
  const long start = std::max(static_cast<long>(i) * targets, static_cast<long>(t) * sources);
  const long end = std::min(static_cast<long>(i + 1) * targets, static_cast<long>(t + 1) * sources);
  return std::max(0L, end - start);
}

RgbaImage boxAverage(const RgbaImage &image, int size) {
  RgbaImage out{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  const long area = static_cast<long>(image.width) * image.height;
  for (int ty = 0; ty < size; ++ty)
    for (int tx = 0; tx < size; ++tx) {
      // The weights over one target pixel add up to `area`; colours are
      // summed premultiplied by their opacity.
      long alpha = 0, colour[3] = {0, 0, 0};
      for (int sy = ty * image.height / size; sy < image.height && sy <= (ty + 1) * image.height / size; ++sy)
        for (int sx = tx * image.width / size; sx < image.width && sx <= (tx + 1) * image.width / size; ++sx) {
          const long weight = overlap(sx, tx, image.width, size) * overlap(sy, ty, image.height, size);
          const std::uint8_t *p = image.at(sx, sy);
          alpha += weight * p[3];
          for (int c = 0; c < 3; ++c)
            colour[c] += weight * p[3] * p[c];
        }
      std::uint8_t *q = out.at(tx, ty);
      for (int c = 0; c < 3; ++c)
        q[c] = alpha ? static_cast<std::uint8_t>((colour[c] + alpha / 2) / alpha) : 0;
      q[3] = static_cast<std::uint8_t>((alpha + area / 2) / area);
    }
  return out;
}

} // namespace

RgbaImage scaledTo(const RgbaImage &image, int size) {
  if (size >= image.width && size >= image.height)
    return nearestNeighbour(image, size);
  return boxAverage(image, size);
}
