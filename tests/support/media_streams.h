// What ffprobe says of a media file, for checking what the encoder made.
#pragma once

#include "test_support.h"

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace testing_support {

using MediaFields = std::map<std::string, std::string>;

/// One key=value map per stream (codec_type, codec_name, width, height,
/// sample_rate, channels, duration), and with `section` "format" the
/// container's (duration, format_name) instead.
inline std::vector<MediaFields> mediaSections(const std::filesystem::path &file, const std::string &section = "stream") {
  const std::string entries = section == "format" ? "format=format_name,duration"
                                                  : "stream=codec_type,codec_name,width,height,sample_rate,channels,duration";
  const std::string text =
      commandOutput("ffprobe -v error -show_entries " + entries + " -of default " + shellQuote(file.string()));
  const std::string opening = section == "format" ? "[FORMAT]" : "[STREAM]";
  std::vector<MediaFields> all;
  std::regex entry("([a-z_]+)=(.*)");
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    std::smatch m;
    if (line == opening)
      all.emplace_back();
    else if (!all.empty() && std::regex_match(line, m, entry))
      all.back()[m[1]] = m[2];
  }
  return all;
}

/// The first stream of `type` ("video", "audio"), or an empty map.
inline MediaFields streamOf(const std::filesystem::path &file, const std::string &type) {
  for (auto &s : mediaSections(file))
    if (s["codec_type"] == type)
      return s;
  return {};
}

/// The container's length in seconds, or -1 when ffprobe cannot tell.
inline double mediaSeconds(const std::filesystem::path &file) {
  auto format = mediaSections(file, "format");
  if (format.empty())
    return -1;
  char *end = nullptr;
  const double seconds = std::strtod(format[0]["duration"].c_str(), &end);
  return end && *end == '\0' && end != format[0]["duration"].c_str() ? seconds : -1;
}

} // namespace testing_support
