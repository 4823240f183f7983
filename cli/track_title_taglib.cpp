#include "track_title.h"

#include <taglib/mpegfile.h>
#include <taglib/tag.h>

std::string taggedTitle(const std::string &mp3) {
  // The MP3 reader itself, not FileRef: FileRef picks a reader by the file
  // name's extension, and the name need not end in ".mp3". Audio
  // properties are not read: they cost a scan, and the length comes from
  // the encoder's own reading.
  TagLib::MPEG::File file(mp3.c_str(), false);
  if (!file.isValid() || !file.tag())
    return {};
  return file.tag()->title().to8Bit(true);
}
