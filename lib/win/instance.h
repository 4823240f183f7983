// Keeping a program to one running instance, and passing a text to the
// instance that runs.
#pragma once

#include <cstdint>
#include <string>

namespace pixlib {

/// What fl_msgmessage() gives while FLTK handles a text sent by
/// singleInstance. It lies above every X event type (those are below 128),
/// so no event is taken for it.
inline constexpr unsigned kCopyDataMessage = 0x1004A;

/// Looks for a top-level window titled `title` (its _NET_WM_NAME or WM_NAME,
/// compared as UTF-8; the top of the stack first; a window with neither
/// property has no title, not an empty one). When there is none, or no
/// display, returns false at once. Otherwise hands `message` over to that
/// window's program, every byte (zero bytes too) with its length, waits until
/// the program has taken it (at most 5 seconds: a program that never takes
/// it does not hold the caller up for longer), then 800 milliseconds more,
/// and returns true.
///
/// The text travels as a property of a window of the caller's, announced to
/// the found window by a ClientMessage. The receiving FLTK program picks it
/// up in a handler installed with Fl::add_system_handler or Fl::add_handler:
///
///   if (pixlib::fl_msgmessage() == pixlib::kCopyDataMessage)
///     handle(pixlib::cpdataread((void *)pixlib::fl_msglParam()));
///
/// The text comes from another process and is to be treated as outside
/// input; the library neither runs it nor uses it as a path.
bool singleInstance(std::string title, std::string message);

/// The type of the X event FLTK is handling (FLTK's fl_xevent), or
/// kCopyDataMessage when it announces a text from singleInstance; 0 before
/// FLTK's first event. Meaningful only inside an FLTK event handler. In a
/// system handler it is the event the handler was given: the library's own
/// system handler, kept ahead of the program's, sets fl_xevent first.
unsigned fl_msgmessage();

/// For an event for which fl_msgmessage() gives kCopyDataMessage, the value
/// to pass to cpdataread (the address of the X event); 0 for any other.
std::intptr_t fl_msglParam();

/// The text announced by the event `lParam` points to (as fl_msglParam()
/// gives it, or any XEvent* of the program's own connection), read and taken
/// from the sender's window so that the sender goes on. An empty string when
/// `lParam` is null, is another event, or the text is gone (the sender gave
/// up or ended).
std::string cpdataread(void *lParam);

/// Holds a name for one process at a time: an exclusive lock (flock) on a
/// file named after it in the session's runtime folder ($XDG_RUNTIME_DIR
/// when it is an absolute path; otherwise /tmp/pixlib-<uid>, made private
/// to the user and refused when it is not theirs). The lock goes with the
/// process, so a crash leaves no name taken; the empty lock file stays.
///
/// Every byte of the name outside [A-Za-z0-9._-] is written as %XX in the
/// file name, and the file name has a prefix of its own, so every name,
/// "..", "/" and "." included, has one file directly in that folder. A
/// symbolic link in the lock file's place is never followed.
///
/// No constructor or destructor of its own: the object starts holding
/// nothing, and the name stays taken until close() or the process's end.
class singleInst {
public:
  /// True when this process now holds `name`; false when another process
  /// holds it or the lock file cannot be opened (no usable folder, a name
  /// too long for a file name, something other than a file in its place).
  /// The second argument is not used. A name this object already holds is
  /// released first.
  bool CheckOneInstance(std::string name, std::string unused);
  /// Releases the name, if held.
  void close();

private:
  int lockFile_ = -1; // open lock file while the name is held
};

} // namespace pixlib
