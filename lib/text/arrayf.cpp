/*
 * Splits, joins, parses and trims text with std::string searches; numsFromStr is built on split
 * and trim, and trim on triml.
 */
#include "text/arrayf.h"

#include <cstdlib>
#include <sstream>

namespace pixlib {
namespace {

const char *const kBlanks = " \n\r\t";

} // namespace

std::vector<std::string> split(const std::string &text, std::string delimiter, bool keepEmpty) {
  if (delimiter.empty())
    return {text};
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t hit = text.find(delimiter, start);
    const std::size_t end = hit == std::string::npos ? text.size() : hit;
    if (keepEmpty || end > start)
      pieces.push_back(text.substr(start, end - start));
    if (hit == std::string::npos)
      return pieces;
    // For example, "a,,b" with "," gives "a", "", "b", keeping the empty piece only with
    // keepEmpty.
    start = hit + delimiter.size();
  }
}

std::string join(std::vector<int> numbers, std::string separator) {
  std::ostringstream out;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0)
      out << separator;
    out << numbers[i];
  }
  return out.str();
}

std::vector<float> numsFromStr(std::string &text) {
  trim(text, kBlanks);
  std::vector<float> numbers;
  // split keeps empty entries, but the test below drops them, so "1,,2" gives 1 and 2.
  for (std::string &piece : split(text, ",", true)) {
    trim(piece, kBlanks);
    if (!piece.empty())
      numbers.push_back(static_cast<float>(std::atof(piece.c_str())));
  }
  return numbers;
}

void trim(std::string &text, std::string set) {
  text += ' ';
  triml(text, set);
  text.erase(text.find_last_not_of(set) + 1); // npos + 1 == 0 empties it
}

void triml(std::string &text, std::string set) { text.erase(0, text.find_first_not_of(set)); }

} // namespace pixlib
