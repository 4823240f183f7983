/*
 * Creates the sample's three tables in a database and fills them from a fixed list of albums, in
 * one transaction. Statement holds one prepared insert per table. Each insert runs once per
 * artist, album or track, with its values bound by position. fill reads each new album's id right
 * after that album's insert.
 */
#include "sample_library.h"

#include <sqlite3.h>

#include <vector>

namespace music {

namespace {

// A track's number on its album is its place in Album::tracks, counted from 1.
struct Track {
  const char *title;
  int seconds;
};

struct Album {
  const char *artist;
  const char *title;
  int year;
  std::vector<Track> tracks;
};

// Titles with quotes, LIKE's wildcard characters and accents, so that every
// search a person tries shows how the typed text is taken literally.
const std::vector<Album> kAlbums = {
    {"Nina Okafor",
     "Small Hours",
     2019,
     {{"Don't Wait Up", 214}, {"Streetlight Hymn", 187}, {"50% Chance of Sun", 201}, {"Small Hours", 260}}},
    {"Nina Okafor",
     "Paper Boats",
     2022,
     {{"Paper Boats", 232}, {"It's Only Rain", 198}, {"Dont Panic", 175}, {"Undertow", 245}}},
    {"The Quiet Harbours",
     "Low Tide",
     2017,
     {{"Harbour Lights", 276}, {"Low Tide", 301}, {"Don't Look Down", 223}, {"Gulls", 142}}},
    {"O'Malley Brothers",
     "Kitchen Sessions",
     2015,
     {{"The Landlord's Daughter", 189}, {"Two Pints & a Song", 167}, {"Rain on Tin", 203}}},
    {"Los Ríos Lentos", "Agua Mansa", 2020, {{"Río Abajo", 240}, {"Mañana Quizás", 219}, {"Canción del Puerto", 256}}},
};

// Runs as one sqlite3_exec of several statements. A table of one of these names that already
// exists makes it fail.
const char *const kSchema = R"(
  CREATE TABLE artists (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
  CREATE TABLE albums (id INTEGER PRIMARY KEY, artist_id INTEGER NOT NULL REFERENCES artists (id),
                       title TEXT NOT NULL, year INTEGER);
  CREATE TABLE tracks (id INTEGER PRIMARY KEY, album_id INTEGER NOT NULL REFERENCES albums (id),
                       number INTEGER NOT NULL, title TEXT NOT NULL, seconds INTEGER NOT NULL);
)";

// One prepared statement, finalized when it goes.
class Statement {
public:
  // A failed prepare leaves statement_ null, and run then returns false.
  Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  // Runs the statement with `texts` and `numbers` bound in that order, and
  // gets it ready for the next run.
  bool run(std::vector<const char *> texts, std::vector<sqlite3_int64> numbers) {
    if (!statement_)
      return false;
    // Texts take the first parameter numbers and the numbers take the next ones, so this split
    // sets each ?n. SQLITE_STATIC needs the texts to outlive the step; the string literals of
    // kAlbums do.
    int index = 1;
    for (const char *text : texts)
      sqlite3_bind_text(statement_, index++, text, -1, SQLITE_STATIC);
    for (sqlite3_int64 number : numbers)
      sqlite3_bind_int64(statement_, index++, number);
    // These inserts end with SQLITE_DONE. A broken constraint ends them otherwise. Reset readies
    // the statement again, and the next run rebinds every parameter.
    const bool done = sqlite3_step(statement_) == SQLITE_DONE;
    sqlite3_reset(statement_);
    return done;
  }

private:
  sqlite3_stmt *statement_ = nullptr;
};

bool fill(sqlite3 *db) {
  // OR IGNORE lets an artist come back: on a second album, the UNIQUE name skips the row instead
  // of failing.
  Statement artist(db, "INSERT OR IGNORE INTO artists (name) VALUES (?1)");
  // The artist's id is found by name (?1), so the artist insert must run first. ?2 is the title
  // and ?3 the year.
  Statement album(db, "INSERT INTO albums (artist_id, title, year)"
                      " SELECT id, ?2, ?3 FROM artists WHERE name = ?1");
  // The one text is ?1, the title, so the numbers bind album_id to ?2, number to ?3 and seconds to
  // ?4.
  Statement track(db, "INSERT INTO tracks (album_id, title, number, seconds) VALUES (?2, ?1, ?3, ?4)");
  for (const Album &a : kAlbums) {
    if (!artist.run({a.artist}, {}) || !album.run({a.artist, a.title}, {a.year}))
      return false;
    // The album insert is the latest on this connection, so this is the new album's id.
    const sqlite3_int64 albumId = sqlite3_last_insert_rowid(db);
    int number = 0;
    for (const Track &t : a.tracks)
      if (!track.run({t.title}, {albumId, ++number, t.seconds}))
        return false;
  }
  return true;
}

} // namespace

bool createSampleLibrary(sqlite3 *db) {
  // One transaction holds the tables and every insert.
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  const bool made = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK && fill(db);
  // ROLLBACK undoes the CREATE TABLEs as well, so a failure leaves db without the sample's tables.
  sqlite3_exec(db, made ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  return made;
}

} // namespace music
