// An album's chapters: where each track starts, as the MP4 carries them and
// as the video site reads them from a description.
#pragma once

#include <string>
#include <vector>

struct Chapter {
  std::string title; ///< UTF-8, one line
  double start = 0;  ///< seconds from the album's start
  double end = 0;
};

/// Chapters for tracks of these lengths and titles, one after another.
std::vector<Chapter> chaptersOf(const std::vector<double> &lengths, const std::vector<std::string> &titles);

/// The site's chapter lines, one per chapter: the start rounded to the
/// second, "0:00" for the first, then mm:ss, or hh:mm:ss when the album
/// lasts an hour or more; a blank; the title.
std::string chapterLines(const std::vector<Chapter> &chapters);

/// What keeps the site from taking the lines as chapters: fewer than three
/// of them, or one shorter than ten seconds (by the times the lines show).
/// Empty when they meet its rules.
std::vector<std::string> chapterRuleBreaks(const std::vector<Chapter> &chapters);

/// The chapters in the encoder's metadata file form (";FFMETADATA1", one
/// [CHAPTER] section each, in milliseconds). A title's "=", ";", "#" and
/// "\" are escaped, so it can never start a key or a section of its own.
std::string ffmetadata(const std::vector<Chapter> &chapters);
