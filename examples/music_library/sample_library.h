// The small music library the demo opens when it is given no database.
#pragma once

struct sqlite3;

namespace music {

/// Creates the tables artists, albums and tracks in `db` and fills them.
/// False when SQLite refuses (the tables exist already, or no memory).
bool createSampleLibrary(sqlite3 *db);

} // namespace music
