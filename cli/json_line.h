// One line of JSON per finished input, for scripts.
#pragma once

#include <string>
#include <utility>
#include <vector>

/// `bytes` as a JSON string literal. Valid UTF-8 passes unchanged (control
/// characters, quotes and backslashes escaped); every byte that is not part
/// of a valid sequence becomes \udcXX, the lone surrogate that Python's
/// "surrogateescape" decoding gives it, so a file name that is not UTF-8
/// still names the same file.
std::string jsonString(const std::string &bytes);

/// A JSON value ready to be placed in an object.
struct JsonValue {
  std::string text;
  static JsonValue string(const std::string &bytes) { return {jsonString(bytes)}; }
  static JsonValue number(long long value) { return {std::to_string(value)}; }
  static JsonValue number(double value);
};

/// An object on one line, members in the given order.
std::string jsonObject(const std::vector<std::pair<std::string, JsonValue>> &members);
