#include "text/regular.h"

#include <boost/regex.hpp>

namespace pixlib {
namespace {

using Regex = boost::basic_regex<char, boost::cpp_regex_traits<char>>;

// Runs the pattern over the text from the start, each search treating what
// is left as a text of its own, and appends groups `firstGroup` and up of
// every match.
std::vector<std::string> collectGroups(const std::string &text, const std::string &pattern,
                                       std::size_t firstGroup) {
  const Regex regex(pattern);
  std::vector<std::string> groups;
  boost::match_results<std::string::const_iterator> match;
  auto start = text.cbegin();
  const auto end = text.cend();
  while (boost::regex_search(start, end, match, regex)) {
    for (std::size_t g = firstGroup; g < match.size(); ++g)
      groups.push_back(match[g].str());
    start = match[0].second;
    if (match[0].first == match[0].second) {
      // An empty match would be found again at the same place for ever.
      if (start == end)
        break;
      ++start;
    }
  }
  return groups;
}

} // namespace

std::vector<std::string> regexSearch(const std::string &text, const std::string &pattern) {
  return collectGroups(text, pattern, 0);
}

std::string regexSearch(std::string text, std::string pattern, int index) {
  std::vector<std::string> groups = regexSearch(text, pattern);
  if (index < 0 || static_cast<std::size_t>(index) >= groups.size())
    return {};
  return groups[static_cast<std::size_t>(index)];
}

std::vector<std::string> regexSearcher(const std::string &text, const std::string &pattern) {
  return collectGroups(text, pattern, 1);
}

std::string replaceAll(const std::string &text, std::string from, const std::string &to) {
  if (from.empty())
    return text;
  std::string result;
  std::size_t read = 0;
  for (std::size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, read)) {
    result.append(text, read, hit - read).append(to);
    read = hit + from.size();
  }
  result.append(text, read, std::string::npos);
  return result;
}

void subst(std::string &text, std::string from, std::string to) {
  text = replaceAll(text, std::move(from), to);
}

} // namespace pixlib
