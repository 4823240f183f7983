#include "text/stringf.h"

#include <cctype>

namespace pixlib {
namespace {

// tolower of one byte. The byte reaches tolower as an unsigned char, the only
// values besides EOF it accepts, and comes back as a char; for bytes that
// are not letters of the locale this is the byte itself, as before.
char lowerByte(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

} // namespace

bool contains(std::string text, std::string needle, bool caseSensitive) {
  if (!caseSensitive) {
    text = toLower(std::move(text));
    needle = toLower(std::move(needle));
  }
  return text.find(needle) != std::string::npos;
}

bool containsAny(std::string text, std::vector<std::string> needles, bool caseSensitive) {
  for (std::string &needle : needles)
    if (contains(text, std::move(needle), caseSensitive))
      return true;
  return false;
}

int isComment(const std::string &line) {
  const std::size_t pos = line.rfind("//");
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

bool stringCompare(const std::string &a, const std::string &b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    // Folded bytes compare as signed chars, so bytes from 0x80 up sort
    // before the ASCII ones.
    const int x = static_cast<signed char>(lowerByte(a[i]));
    const int y = static_cast<signed char>(lowerByte(b[i]));
    if (x != y)
      return x < y;
  }
  return a.size() < b.size();
}

std::string toLower(std::string text) {
  for (char &c : text)
    c = lowerByte(c);
  return text;
}

} // namespace pixlib
