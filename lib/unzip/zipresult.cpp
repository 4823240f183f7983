/*
 * Maps result codes to fixed English messages and keeps the process-wide last result.
 * FormatZipMessageU resolves ZipRecent through lasterrorU, looks the text up in messageFor and
 * copies what fits into the caller's buffer.
 */
#include "unzip/zipresult.h"

#include <cstring>

namespace pixlib {

// It starts as ZipOk, so ZipRecent asked before anything writes this gives "Success".
ZRESULT lasterrorU = ZipOk;

namespace {

const char *messageFor(ZRESULT code) {
  switch (code) {
  case ZipOk: return "Success";
  case ZipNoDupHandle: return "Culdn't duplicate handle";
  case ZipNoFile: return "Couldn't create/open file";
  case ZipNoAlloc: return "Failed to allocate memory";
  case ZipWriteFailed: return "Error writing to file";
  case ZipNotFound: return "File not found in the zipfile";
  case ZipMore: return "Still more data to unzip";
  case ZipCorrupt: return "Zipfile is corrupt or not a zipfile";
  case ZipReadFailed: return "Error reading file";
  case ZipPassword: return "Correct password required";
  case ZipArgs: return "Caller: faulty arguments";
  case ZipNotMemory: return "Caller: can only get memory of a memory zipfile";
  case ZipMemSize: return "Caller: not enough space allocated for memory zipfile";
  case ZipFailed: return "Caller: there was a previous error";
  case ZipEnded: return "Caller: additions to the zip have already been ended";
  case ZipSizeWrong: return "Zip-bug: the anticipated size turned out wrong";
  case ZipPartial: return "Caller: the file had already been partially unzipped";
  case ZipMixedMode: return "Caller: mixing creation and opening of zip";
  case ZipNotInited: return "Zip-bug: internal initialisation not completed";
  case ZipSeek: return "Zip-bug: trying to seek the unseekable";
  case ZipNoChange: return "Zip-bug: tried to change mind, but not allowed";
  case ZipFlate: return "Zip-bug: an internal error during flation";
  default: return "unknown zip result code";
  }
}

} // namespace

unsigned FormatZipMessageU(ZRESULT code, char *buf, unsigned len) {
  // ZipRecent is resolved only once. If lasterrorU itself held ZipRecent, messageFor falls to its
  // default text.
  if (code == ZipRecent)
    code = lasterrorU;
  const char *message = messageFor(code);
  const std::size_t full = std::strlen(message);
  if (buf != nullptr && len > 0) {
    // With "Success" (7 characters), len 8 copies all 7 plus the NUL, and len 5 copies "Succ".
    // Both calls return 7, so a buffer of the returned length plus one always fits the whole
    // message.
    const std::size_t copied = full < len ? full : len - 1;
    std::memcpy(buf, message, copied);
    buf[copied] = '\0';
  }
  return static_cast<unsigned>(full);
}

} // namespace pixlib
