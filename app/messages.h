// The converter's messages about a conversion, in its two languages.
#pragma once

#include "conversion.h"

#include <string>

/// `text` as an FLTK label shows it literally: every "@" doubled, since a
/// label reads "@" as the start of a symbol and stops showing text there.
std::string labelText(const std::string &text);

/// What a failed conversion tells the user in language `lid` (0 English,
/// 1 Portuguese): one plain sentence on the cause, whether an unfinished
/// video was deleted, then the encoder's last lines. Ready for a label.
std::string failureMessage(int lid, const Job &job, const Outcome &outcome);

/// The message shown, before any dialog, when ffmpeg cannot be found.
std::string encoderMissingMessage(int lid);

/// The message shown when the video would be written over the picture or the MP3.
std::string sameFileMessage(int lid);

/// The question asked before a video that already exists is replaced, with
/// its two answers: cancel (0) and replace (1).
std::string replaceQuestion(int lid, const std::string &video);
const char *cancelAnswer(int lid);
const char *replaceAnswer(int lid);

/// Gives FLTK's stock button texts (fl_close, fl_yes, fl_no, fl_cancel,
/// fl_ok) the words of language `lid`.
void localizeStockButtons(int lid);
