/*
 * Splits a command-line text into arguments and writes single arguments back so that the splitter
 * returns them unchanged. splitCommandLine reads the program word by its own rule, then, for each
 * later word, counts each run of backslashes and lets the character after the run decide their
 * meaning. quoteArgument wraps escapeInQuotes in quotes only when the text needs them.
 */
#include "threads/threads.h"

namespace pixlib {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::vector<std::string> splitCommandLine(const std::string &command) {
  std::vector<std::string> args;
  std::size_t i = 0, n = command.size();
  auto skipBlanks = [&] {
    while (i < n && isBlank(command[i]))
      ++i;
  };

  skipBlanks();
  if (i == n)
    return args;

  // The program word: quotes group, backslashes are plain path characters.
  std::string program;
  bool quoted = false;
  // A blank ends the program word only outside quotes; the quotes themselves are dropped.
  for (; i < n && (quoted || !isBlank(command[i])); ++i) {
    if (command[i] == '"')
      quoted = !quoted;
    else
      program += command[i];
  }
  args.push_back(std::move(program));

  for (skipBlanks(); i < n; skipBlanks()) {
    std::string arg;
    quoted = false;
    while (i < n && (quoted || !isBlank(command[i]))) {
      std::size_t slashes = 0;
      while (i < n && command[i] == '\\') {
        ++slashes;
        ++i;
      }
      // Example: three backslashes then a quote give one backslash and a literal quote; two give
      // one backslash, and the quote toggles quoting.
      if (i < n && command[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          arg += '"';
        } else if (quoted && i + 1 < n && command[i + 1] == '"') {
          arg += '"'; // "" inside quotes: a literal quote, still quoted
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(slashes, '\\');
        if (i < n && (quoted || !isBlank(command[i])))
          arg += command[i++];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::string escapeInQuotes(const std::string &argument) {
  std::string out;
  std::size_t slashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes only escape when a quote follows them.
    out.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  // The closing quote follows: trailing backslashes must not escape it.
  out.append(2 * slashes, '\\');
  return out;
}

std::string quoteArgument(const std::string &argument) {
  // An empty argument is quoted as "" so that it is not lost between blanks.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
    return argument;
  return '"' + escapeInQuotes(argument) + '"';
}

} // namespace pixlib
