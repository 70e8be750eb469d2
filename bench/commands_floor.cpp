// The floors of the commands that print, each a process that does nothing
// else: it opens the file for reading only, runs the plainest SQL for the
// rows the command prints, and prints them.
//
//   commands_floor agenda DIR TODAY   one query for the rows of today's
//                                     three lists (TODAY a day number)
//   commands_floor search DIR TEXT    one plain scan of the text columns
//                                     of the cards and one of the entries,
//                                     a user function folding case and
//                                     accents as the search folds them
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/folding.h"
#include "platform/cp437.h"

namespace {

sqlite3* Open(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), sqlite3_errmsg(db));
    std::exit(1);
  }
  return db;
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    std::exit(1);
  }
  return s;
}

// Every row of `s`, its columns as text, a tab between them.
void PrintRows(sqlite3_stmt* s) {
  while (sqlite3_step(s) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(s); ++c) {
      const unsigned char* text = sqlite3_column_text(s, c);
      std::printf("%s%s", c ? "\t" : "", text ? reinterpret_cast<const char*>(text) : "");
    }
    std::putchar('\n');
  }
  sqlite3_finalize(s);
}

int Agenda(const std::string& dir, int today) {
  sqlite3* db = Open(dir + "/Calendar.MDB");
  sqlite3_stmt* s = Prepare(
      db,
      "SELECT 'upcoming', DATE, TIME, DURATION, MERIDIAN, EVENT, COMMENT1, COMMENT2 FROM Time"
      " WHERE DATE > ?1 AND DATE <= ?1 + 365 AND LEAD <= ?1 AND MERIDIAN <> 'A'"
      " UNION ALL SELECT 'todo', DATE, TIME, DURATION, MERIDIAN, EVENT, COMMENT1, COMMENT2 FROM Time"
      " WHERE MERIDIAN = 'A' AND DATE <= ?1"
      " UNION ALL SELECT 'scheduled', DATE, TIME, DURATION, MERIDIAN, EVENT, COMMENT1, COMMENT2 FROM Time"
      " WHERE DATE = ?1 AND MERIDIAN <> 'A'");
  sqlite3_bind_int(s, 1, today);
  PrintRows(s);
  sqlite3_close(db);
  return 0;
}

struct Sought {
  const pelm::commands::Folding* folding;
  std::string text;
  std::string folded;
};

// holds(field, ...): whether one of the fields, folded, holds the text.
void Holds(sqlite3_context* context, int argc, sqlite3_value** argv) {
  Sought& sought = *static_cast<Sought*>(sqlite3_user_data(context));
  sought.folded.clear();
  for (int i = 0; i < argc; ++i) {
    const unsigned char* text = sqlite3_value_text(argv[i]);
    sought.folding->AppendFolded(sought.folded, pelm::platform::Utf8ToCp437(text ? reinterpret_cast<const char*>(text) : ""));
    sought.folded += '\0';
  }
  sqlite3_result_int(context, sought.folded.find(sought.text) != std::string::npos);
}

int Search(const std::string& dir, const std::string& text) {
  const pelm::commands::Folding folding;
  Sought sought{&folding, folding.FoldText(text), {}};
  sqlite3* names = Open(dir + "/Names.MDB");
  sqlite3_create_function(names, "holds", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &sought, Holds, nullptr, nullptr);
  PrintRows(Prepare(names,
                    "SELECT NAME, WORK, HOME, FAX, MODEM, TELECOPY, BEEPER, CITY FROM Names"
                    " WHERE holds(NAME, BUSINESS, STREET, SUITE, CITY, COMMENT1, COMMENT2, COMMENT3)"));
  sqlite3_close(names);
  sqlite3* calendar = Open(dir + "/Calendar.MDB");
  sqlite3_create_function(calendar, "holds", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &sought, Holds, nullptr,
                          nullptr);
  PrintRows(Prepare(calendar, "SELECT DATE, TIME, EVENT FROM Time WHERE holds(EVENT, COMMENT1, COMMENT2)"));
  sqlite3_close(calendar);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "agenda") return Agenda(argv[2], std::atoi(argv[3]));
  if (argc == 4 && std::string(argv[1]) == "search") return Search(argv[2], argv[3]);
  std::fprintf(stderr, "usage: commands_floor agenda DIR TODAY | search DIR TEXT\n");
  return 2;
}
