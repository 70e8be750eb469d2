// Names files for the tests of the repair and pack tools: made as the
// program makes them, read back as the engine reads them, looked at from
// outside through SQLite (its integrity check and its page statistics), and
// damaged in a chosen page.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/card_file.h"
#include "engine/isam.h"
#include "store/schema.h"

namespace pelm::testing {

using engine::Isam;
using engine::OpenMode;
using engine::Record;
using engine::RecordId;

inline const std::vector<std::pair<std::string, std::vector<std::string>>> kNameIndexes = {
    {"Grouping", {"GROUP", "EXT", "NAME"}},
    {"Alpha", {"EXT", "NAME"}},
    {"ZipCode", {"ZIP", "NAME"}},
    {"AssocName", {"NAME"}},
};

// A count as the tools write it: "2,400".
inline std::string Thousands(std::size_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

inline std::set<std::string> FilesHere() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.insert(e.path().filename().string());
  return names;
}

// What the engine reads from a names file: every record by its id, and
// the ids in the order of each index the file has.
struct Contents {
  std::map<RecordId, Record> records;
  std::map<std::string, std::vector<RecordId>> orders;
};

// A names file as the program makes it, with `count` cards of varied keys
// (equal names, blank zips, letters of code page 437), and a stretch of
// them deleted again so that the file has room to give back.
inline void MakeNames(const std::string& file, int count) {
  {
    Isam isam;
    isam.OpenTable(2, file, "Names", store::NameLayout());
    for (const auto& [index, columns] : kNameIndexes) isam.CreateIndex(2, index, columns);
    for (int i = 0; i < count; ++i) {
      store::NameRecord r;
      r.NAME = "Card " + std::to_string(i * 7919 % (count / 3 + 1)) + (i % 5 == 0 ? " \x8e\x99" : "");
      r.EXT = i % 4 == 0 ? "" : "Sur" + std::to_string(i % 97);
      r.ZIP = i % 6 == 0 ? "" : std::to_string(10000 + i * 13 % 9000);
      r.GROUP = std::string(1, static_cast<char>(i % 2 ? 'A' + i % 26 : 'a' + i % 26));
      r.COMMENT1 = std::string(50, static_cast<char>('a' + i % 26));
      store::Insert(isam, 2, r);
    }
    isam.SetIndex(2, "");
    isam.MoveToRecord(2, count / 4);
    for (int i = 0; i < count / 5 && !isam.AtEnd(2); ++i) isam.Delete(2);
  }
}

// The engine judges the file as the program does, by what the program
// keeps in its files (store::PelmFiles).
inline Contents ReadNames(const std::string& file) {
  Contents c;
  Isam isam;
  isam.SetCatalogue(store::PelmFiles());
  isam.OpenTable(2, file, "Names", store::NameLayout(), OpenMode::kMustExist);
  std::vector<std::string> indexes{""};
  for (const auto& ix : kNameIndexes) indexes.push_back(ix.first);
  for (const std::string& index : indexes) {
    if (!index.empty() && !isam.HasIndex(2, index)) continue;  // the program makes it again
    isam.SetIndex(2, index);
    std::vector<RecordId>& order = c.orders[index];
    for (isam.MoveFirst(2); !isam.AtEnd(2); isam.MoveNext(2)) {
      order.push_back(isam.CurrentRecordId(2));
      if (index.empty()) isam.Retrieve(2, c.records[order.back()]);
    }
  }
  return c;
}

// The rows of a query, one a line, read through SQLite.
inline std::string QueryText(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    for (int rc; (rc = sqlite3_step(stmt)) == SQLITE_ROW;) {
      const unsigned char* t = sqlite3_column_text(stmt, 0);
      out += std::string(out.empty() ? "" : "\n") + (t ? reinterpret_cast<const char*>(t) : "NULL");
    }
  } else {
    out = sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

inline std::string IntegrityCheck(const std::string& file) { return QueryText(file, "PRAGMA integrity_check"); }

// A page of the tree `tree` of the kind `kind` ("leaf" or "internal"),
// from the middle of those pages, and how many cells it holds.
inline std::pair<long, long> MiddlePage(const std::string& file, const std::string& tree, const std::string& kind) {
  std::string pages = QueryText(file, "SELECT pageno || ' ' || ncell FROM dbstat WHERE name='" + tree +
                                          "' AND pagetype='" + kind + "' ORDER BY pageno");
  std::istringstream in(pages);
  std::vector<std::pair<long, long>> all;
  for (long page, cells; in >> page >> cells;) all.emplace_back(page, cells);
  if (all.empty()) return {0, 0};
  return all[all.size() / 2];
}

// Overwrites page `page` (counted from 1) of a file of 4096-byte pages.
inline void DamagePage(const std::string& file, long page, char fill = '\xA5') {
  std::string bytes = ReadBytes(file);
  bytes.replace(static_cast<std::size_t>(page - 1) * 4096, 4096, std::string(4096, fill));
  WriteBytes(file, bytes);
}

}  // namespace pelm::testing
