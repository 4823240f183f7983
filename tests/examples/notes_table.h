// A table that is not the music library's, with quotes in its texts.
#pragma once

namespace music {

inline const char *const kNotesTable = R"(
  CREATE TABLE notes (body TEXT, stars INTEGER);
  INSERT INTO notes VALUES ('It''s raining again', 3), ('Its a trap', 1), ('Buy milk', 5), ('Call O''Neil', 4),
                           ('it''s fine', 2);
)";

} // namespace music
