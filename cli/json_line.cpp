/*
 * Builds one-line JSON from raw bytes. Strings keep valid UTF-8 and escape the rest, numbers
 * become text, and objects join named values in the order given.
 */
#include "json_line.h"

#include "utf8.h"

#include <cstdio>

std::string jsonString(const std::string &bytes) {
  std::string out = "\"";
  char escape[8];
  for (std::size_t at = 0; at < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = utf8SequenceAt(bytes, at);
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "\\udc%02x", c);
      out += escape;
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out.append(bytes, at, length);
    }
    at += length;
  }
  return out + "\"";
}

JsonValue JsonValue::number(double value) {
  char text[32];
  // Always three decimals: 2.5 prints as 2.500.
  std::snprintf(text, sizeof text, "%.3f", value);
  return {text};
}

std::string jsonObject(const std::vector<std::pair<std::string, JsonValue>> &members) {
  std::string out = "{";
  for (const auto &[name, value] : members) {
    // Anything beyond the opening brace means a member is already written and needs a separator.
    if (out.size() > 1)
      out += ", ";
    out += jsonString(name) + ": " + value.text;
  }
  return out + "}";
}
