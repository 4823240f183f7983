/*
 * Cleans text for one line by walking it one UTF-8 sequence at a time, replacing invalid bytes and
 * controls and trimming the spaces at both ends.
 */
#include "utf8.h"

std::string oneLine(const std::string &text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8SequenceAt(text, at);
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (length == 0)
      out += "\xEF\xBF\xBD";
    else if (c < 0x20 || c == 0x7F || (c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0))
      out += ' '; // C0 and C1 controls: a terminal would act on them
    else
      out.append(text, at, length);
    at += length ? length : 1;
  }
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos)
    return {};
  // Only spaces at the ends go: "\n a\tb " becomes "  a b " and then "a b".
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}
