#include "mp4_boxes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A movie box larger than this is not one the encoder made from a picture
// and a song.
constexpr std::uint64_t kLargestMovieBox = 64 << 20;

std::uint64_t bigEndian(const unsigned char *bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i)
    value = value << 8 | bytes[i];
  return value;
}

struct Box {
  std::string type;
  std::uint64_t start = 0, size = 0, header = 8; // start and size with the header
};

// Reads the header of the box at `at` in a region ending at `end`, from the
// bytes `read` gives. False when there is no whole box there.
template <class Read> bool boxAt(std::uint64_t at, std::uint64_t end, Read read, Box &box) {
  unsigned char head[16];
  if (end - at < 8 || !read(at, head, 8))
    return false;
  box.start = at;
  box.type.assign(reinterpret_cast<const char *>(head + 4), 4);
  box.size = bigEndian(head, 4);
  box.header = 8;
  if (box.size == 1) { // the size follows as 64 bits
    if (end - at < 16 || !read(at + 8, head + 8, 8))
      return false;
    box.size = bigEndian(head + 8, 8);
    box.header = 16;
  } else if (box.size == 0) { // to the end
    box.size = end - at;
  }
  return box.size >= box.header && box.size <= end - at;
}

// The children of the box at [begin, end) of `bytes`, which must fill it.
bool children(const std::vector<unsigned char> &bytes, std::uint64_t begin, std::uint64_t end, std::vector<Box> &out) {
  auto read = [&](std::uint64_t at, unsigned char *into, std::size_t count) {
    std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + count), into);
    return true;
  };
  for (std::uint64_t at = begin; at < end;) {
    Box box;
    if (!boxAt(at, end, read, box))
      return false;
    out.push_back(box);
    at += box.size;
  }
  return true;
}

const Box *find(const std::vector<Box> &boxes, const char *type) {
  for (const Box &box : boxes)
    if (box.type == type)
      return &box;
  return nullptr;
}

// The handler type ("vide", "soun", ...) of a track box's media, or empty.
std::string handlerOf(const std::vector<unsigned char> &movie, const Box &track) {
  std::vector<Box> inTrack, inMedia;
  if (!children(movie, track.start + track.header, track.start + track.size, inTrack))
    return {};
  const Box *media = find(inTrack, "mdia");
  if (!media || !children(movie, media->start + media->header, media->start + media->size, inMedia))
    return {};
  const Box *handler = find(inMedia, "hdlr");
  if (!handler || handler->size < handler->header + 12)
    return {};
  // version and flags, then a predefined word, then the type
  return std::string(reinterpret_cast<const char *>(movie.data() + handler->start + handler->header + 8), 4);
}

// The movie's length in its own time units, from its header box.
std::uint64_t movieLength(const std::vector<unsigned char> &movie, const Box &header) {
  const unsigned char *body = movie.data() + header.start + header.header;
  const std::uint64_t room = header.size - header.header;
  if (room >= 32 && body[0] == 1) // 64-bit times: created, changed, scale, length
    return bigEndian(body + 20, 4) ? bigEndian(body + 24, 8) : 0;
  if (room >= 20 && body[0] == 0)
    return bigEndian(body + 12, 4) ? bigEndian(body + 16, 4) : 0;
  return 0;
}

} // namespace

std::string unplayableVideo(const std::string &video) {
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(video.c_str(), "rb"), std::fclose);
  if (!file)
    return "the video made cannot be read back";
  auto read = [&](std::uint64_t at, unsigned char *into, std::size_t count) {
    return ::fseeko(file.get(), static_cast<off_t>(at), SEEK_SET) == 0 &&
           std::fread(into, 1, count, file.get()) == count;
  };
  if (::fseeko(file.get(), 0, SEEK_END) != 0)
    return "the video made cannot be read back";
  const std::uint64_t size = static_cast<std::uint64_t>(::ftello(file.get()));

  std::vector<Box> top;
  for (std::uint64_t at = 0; at < size;) {
    Box box;
    if (!boxAt(at, size, read, box))
      return "the video made is cut short: its last box does not fit the file";
    top.push_back(box);
    at += box.size;
  }
  const Box *movie = find(top, "moov");
  if (top.empty() || top.front().type != "ftyp" || !find(top, "mdat"))
    return "the video made is not an MP4";
  if (!movie)
    return "the video made has no index (no movie box): it was never finished";
  if (movie->size > kLargestMovieBox)
    return "the video made has an index too large to be ours";

  std::vector<unsigned char> bytes(movie->size);
  std::vector<Box> inMovie;
  if (!read(movie->start, bytes.data(), bytes.size()) ||
      !children(bytes, movie->header, movie->size, inMovie))
    return "the video made has a damaged index";
  // Offsets in `bytes` are from the movie box's start.
  const Box *header = find(inMovie, "mvhd");
  if (!header || movieLength(bytes, *header) == 0)
    return "the video made has no length";
  bool picture = false, sound = false;
  for (const Box &box : inMovie) {
    if (box.type != "trak")
      continue;
    const std::string handler = handlerOf(bytes, box);
    picture = picture || handler == "vide";
    sound = sound || handler == "soun";
  }
  if (!picture || !sound)
    return picture ? "the video made has no sound" : "the video made has no picture";
  return {};
}
