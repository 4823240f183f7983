// Desktop integration: making a program the handler of file extensions.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pixlib {

/// Makes the program at `path` the current user's handler of `extensions`,
/// a ";"-separated list of extensions without their dots ("mp3;wav"), so
/// that opening such a file starts the program with the file's path as its
/// one argument. `flag` has no effect.
///
/// The list is trimmed of ";" at both ends (which leaves a blank at its
/// end), doubled ";" collapse into one, and it is cut at each ";". Every
/// element is traced with dbg as "\n", "vext[i]", ": ", element, then what
/// is done as "\n", "params", ": ", params.
///
/// Each element is taken without its surrounding blanks, and an element
/// left empty names no extension and is passed over. The call changes
/// nothing at all (and `params` is empty) when an element holds anything
/// but ASCII letters, digits, "_", "+" and "-", when no extension is left,
/// when `path` is not an absolute file path that a desktop entry can name
/// (a control character, or an "=" that no launcher accepts in a program
/// path), or when a program it needs cannot be found.
///
/// On Linux the association is the freedesktop one, per user:
/// - an extension that no shared-mime-info glob ("*.ext" in the globs2
///   files under $XDG_DATA_HOME/mime, then under each of $XDG_DATA_DIRS)
///   names gets the new MIME type "application/x-qvk-<ext>", declared in
///   $XDG_DATA_HOME/mime/packages/pixamp-qvk-<ext>.xml, and
///   `update-mime-database $XDG_DATA_HOME/mime` is run once;
/// - the desktop entry $XDG_DATA_HOME/applications/pixamp-qvk-<name>.desktop,
///   where <name> is the program's file name without its extension with
///   every character but letters, digits, "_" and "-" made "_", runs the
///   program on one file (Exec: the path, quoted by the desktop-entry rules
///   where it must be, then %f) and lists the MIME types; it stays out of
///   the menus, and a later call for a program of the same name replaces it;
/// - `xdg-mime default <desktop file> <type>` is run for each MIME type.
/// $XDG_DATA_HOME defaults to ~/.local/share. Files are written whole or not
/// at all, and a link found under one of their names is replaced, never
/// written through. Nothing is elevated: none of this reaches beyond the
/// user's own folders, so nothing needs the administrator.
///
/// `params` lists these steps in order, one a line: "write <file>" for a
/// file, and a command line for a program (arguments quoted for a POSIX
/// shell where needed; no shell ever runs them).
///
/// The call waits for every program it runs, so the association is in
/// place when it returns. The steps stop at the first that fails; nothing
/// is reported to the caller.
void ftype(std::string path, std::string extensions, bool flag);

namespace detail {

/// What one platform does to associate file types, worked out before it is
/// done so that it can be traced first.
struct FileTypeSteps {
  std::string params;             ///< the text of the steps, as ftype traces it
  std::function<void()> carryOut; ///< takes them; empty when there is nothing to do
};

/// The steps that make `path` the handler of `extensions` (each already a
/// valid, non-empty extension); none when `path` cannot be used or a
/// program the steps need is missing.
FileTypeSteps fileTypeSteps(const std::string &path, const std::vector<std::string> &extensions);

} // namespace detail

} // namespace pixlib
