// Whether a finished MP4 holds together, read from its boxes: the encoder
// can exit with 0 and leave a file without its index, and the check must
// cost far less than the conversion.
#pragma once

#include <string>

/// Empty when `video` is an MP4 whose boxes fit the file and that has a
/// file-type box, media data, and a movie box with a length and both a
/// picture and a sound track; otherwise what is wrong with it.
std::string unplayableVideo(const std::string &video);
