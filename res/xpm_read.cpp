/*
 * Reads an XPM icon into an RgbaImage. readXpm loads the whole file, and stringLiterals pulls out
 * every double-quoted literal in order. The first literal is parsed as the header, the next
 * `colours` as the palette through parseColour, and the rest as pixel rows looked up in that
 * palette. Any mismatch throws std::runtime_error naming the problem.
 */
#include "icon_image.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// The XPM is C source: its data are the string literals, in order.
std::vector<std::string> stringLiterals(const std::string &source) {
  std::vector<std::string> literals;
  for (std::size_t open = source.find('"'); open != std::string::npos;) {
    // Each literal runs from an opening quote to the next quote, and the search resumes after the
    // closing one, so an odd number of quotes throws.
    const std::size_t close = source.find('"', open + 1);
    if (close == std::string::npos)
      throw std::runtime_error("unterminated string");
    literals.push_back(source.substr(open + 1, close - open - 1));
    open = source.find('"', close + 1);
  }
  return literals;
}

std::array<std::uint8_t, 4> parseColour(const std::string &line) {
  // Skips the pixel character at index 0 and reads the rest as key and value separated by
  // whitespace, e.g. "a c #FF8000" gives "c" and "#FF8000".
  std::istringstream fields(line.substr(1));
  std::string key, value;
  if (!(fields >> key >> value) || key != "c")
    throw std::runtime_error("colour line without a 'c' colour: \"" + line + "\"");
  if (value == "None")
    return {0, 0, 0, 0};
  if (value.size() != 7 || value[0] != '#' || value.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    throw std::runtime_error("colour is neither #RRGGBB nor None: \"" + line + "\"");
  // For "#FF8000" this gives 0xFF8000: red 255, green 128, blue 0, alpha 255. "None" returned
  // above is fully transparent black.
  const unsigned long rgb = std::stoul(value.substr(1), nullptr, 16);
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
          255};
}

} // namespace

RgbaImage readXpm(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  std::ostringstream source;
  source << in.rdbuf();
  const std::vector<std::string> lines = stringLiterals(source.str());

  RgbaImage image;
  int colours = 0, charsPerPixel = 0;
  if (lines.empty() || !(std::istringstream(lines[0]) >> image.width >> image.height >> colours >> charsPerPixel) ||
      image.width <= 0 || image.height <= 0 || colours <= 0)
    throw std::runtime_error("no \"width height colours chars-per-pixel\" header");
  if (charsPerPixel != 1)
    throw std::runtime_error("only one character a pixel is supported");
  // One header line, then exactly `colours` palette lines and `height` pixel rows; e.g. header "16
  // 16 3 1" needs 20 literals.
  if (lines.size() != 1 + static_cast<std::size_t>(colours) + image.height)
    throw std::runtime_error("the header does not match the number of colour and pixel lines");

  std::map<char, std::array<std::uint8_t, 4>> palette;
  for (int i = 1; i <= colours; ++i) {
    if (lines[i].empty())
      throw std::runtime_error("empty colour line");
    // A character listed twice keeps the last colour given for it.
    palette[lines[i][0]] = parseColour(lines[i]);
  }

  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  for (int y = 0; y < image.height; ++y) {
    const std::string &row = lines[1 + colours + y];
    if (row.size() != static_cast<std::size_t>(image.width))
      throw std::runtime_error("pixel row " + std::to_string(y) + " is not " + std::to_string(image.width) + " wide");
    for (int x = 0; x < image.width; ++x) {
      // Every pixel character must be in the palette; one that is missing throws.
      const auto colour = palette.find(row[x]);
      if (colour == palette.end())
        throw std::runtime_error(std::string("pixel '") + row[x] + "' has no colour");
      std::copy(colour->second.begin(), colour->second.end(), image.at(x, y));
    }
  }
  return image;
}
