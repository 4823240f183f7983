/*
 * Builds a file URI from an absolute path, copying letters, digits, "-._~" and "/" and writing
 * every other byte as % with two upper-case hex digits, so a space becomes %20.
 */
#include "files/filesystem.h"

namespace pixlib::detail {

std::string fileUri(const std::string &absolutePath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : absolutePath) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

} // namespace pixlib::detail
