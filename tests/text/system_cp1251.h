// The system's own Windows-1251 table, consulted only to check ours.
#pragma once

#include <string>

/// `byte` of code page 1251 in UTF-8 as the system converts it, or
/// "unassigned" when the system's table has no character for it.
std::string systemCp1251ToUtf8(unsigned char byte);
