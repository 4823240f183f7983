// A track's title as its tags give it.
#pragma once

#include <string>

/// The title in the MP3's tags (ID3v2, else ID3v1, else APE), in UTF-8;
/// empty when it has none or the file cannot be read.
std::string taggedTitle(const std::string &mp3);
