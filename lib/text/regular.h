// Regular-expression search over byte strings and plain text replacement.
//
// Patterns use boost::regex's Perl syntax, case-sensitive, where a dot matches
// any byte including line ends. Each call compiles its pattern afresh.
#pragma once

#include <string>
#include <vector>

namespace pixlib {

/// Every match of `pattern` in `text`, left to right and never overlapping,
/// flattened: for each match its groups 0 to the last, a group that took no
/// part giving an empty string. Each search begins a text of its own, so `^`
/// matches again after every match. An empty match is kept and the search
/// goes on one byte further, so the call always ends. Throws
/// boost::regex_error for a pattern the library rejects or a match too
/// complex for it.
std::vector<std::string> regexSearch(const std::string &text, const std::string &pattern);

/// Entry `index` of the flat list above (across matches: match
/// index / (groups + 1), group index % (groups + 1)); empty when the index is
/// negative or past the end. Throws like the list form.
std::string regexSearch(std::string text, std::string pattern, int index);

/// Like the list form of regexSearch without group 0: groups 1 and up of
/// every match, and nothing at all for a pattern without groups.
std::vector<std::string> regexSearcher(const std::string &text, const std::string &pattern);

/// A copy of `text` with every occurrence of `from` replaced by `to`, found
/// left to right without overlap; text brought in by `to` is not searched
/// again. An empty `from` leaves the text unchanged.
std::string replaceAll(const std::string &text, std::string from, const std::string &to);

/// replaceAll applied to `text` in place.
void subst(std::string &text, std::string from, std::string to);

} // namespace pixlib
