// The user's own folders, where the desktop keeps them.
#pragma once

#include <string>

enum class UserFolder { Pictures, Music };

/// The folder the desktop names for `kind`, else the usual folder of that
/// name in the user's home. Never empty; no trailing separator is promised.
std::string userFolder(UserFolder kind);

/// The folder for this user's settings of all programs, whether or not it
/// exists yet.
std::string userConfigFolder();

/// Whether this process may make new files in `folder`.
bool canCreateFilesIn(const std::string &folder);
