// The field of an open file dialog that typing reaches, seen from inside the
// program: GTK's location entry, or the file name input of FLTK's own
// chooser when GTK is not there. Lets a test type once the field is there,
// rather than after a guessed pause.
#pragma once

#include <optional>
#include <string>

namespace e2e {

/// The text of the name field in the dialog titled `title` while that field
/// has the keyboard focus; nothing while another widget (or no dialog) has
/// it. Call from a thread other than the one running the dialog.
std::optional<std::string> focusedNameField(const std::string &title);

} // namespace e2e
