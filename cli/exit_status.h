// The command-line program's exit statuses: the BSD sysexits values, which
// scripts already know, for the troubles they name.
#pragma once

#include "trouble.h"

enum ExitStatus : int {
  kExitMade = 0,          ///< every video made, or kept because it existed
  kExitEncoderFailed = 1, ///< an encoder run failed
  kExitUsage = 64,        ///< EX_USAGE: the command line is wrong
  kExitNotMedia = 65,     ///< EX_DATAERR: an input is not a picture or not an MP3
  kExitUnreadable = 66,   ///< EX_NOINPUT: an input cannot be read
  kExitNoEncoder = 69,    ///< EX_UNAVAILABLE: ffmpeg or ffprobe is not installed
  kExitCannotWrite = 73,  ///< EX_CANTCREAT: the output folder cannot be written
  kExitDiskFull = 74,     ///< EX_IOERR: the disk filled up
  kExitInterrupted = 130, ///< 128 + SIGINT
  kExitTerminated = 143,  ///< 128 + SIGTERM
};

/// The status for a conversion that ended in `trouble`. The input troubles
/// are told apart before the encoder runs, so an unreadable input seen only
/// by the encoder counts as "not media".
inline ExitStatus exitStatusOf(Trouble trouble) {
  switch (trouble) {
  case Trouble::Nothing:
  case Trouble::VideoExists:
    return kExitMade;
  case Trouble::EncoderMissing:
    return kExitNoEncoder;
  case Trouble::PictureUnreadable:
  case Trouble::Mp3Unreadable:
    return kExitNotMedia;
  case Trouble::DiskFull:
    return kExitDiskFull;
  case Trouble::FolderNotWritable:
    return kExitCannotWrite;
  case Trouble::EncoderFailed:
    break;
  }
  return kExitEncoderFailed;
}
