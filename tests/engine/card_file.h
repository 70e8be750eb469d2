// A small engine file of cards for the tests of files the engine cannot
// or must not use, the bytes of a file, and a way to change a file from
// outside, as a user's sqlite3 would.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/isam.h"
#include "platform/error.h"

namespace pelm::testing {

inline std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteBytes(const std::string& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline const engine::Layout& CardLayout() {
  static const engine::Layout layout = {
      {"NAME", engine::Type::Text, 35}, {"NUM", engine::Type::Int32, 0}, {"NOTE", engine::Type::Text, 100}};
  return layout;
}

// A real engine file of `records` cards with two indexes, closed.
inline void MakeCards(const std::string& file, int records) {
  engine::Isam isam;
  isam.OpenTable(1, file, "Names", CardLayout());
  isam.CreateIndex(1, "AssocName", {"NAME"});
  isam.CreateIndex(1, "ByNum", {"NUM"});
  for (int i = 0; i < records; ++i) {
    isam.Insert(1, {"Card " + std::to_string(i * 7919 % records), i, std::string(100, 'a' + i % 26)});
  }
}

// Opens the cards of `file`, reads every record in every order, changes
// each and adds one; returns the failure's file and cause ("Names.MDB |
// the file is damaged; run pelmutl"), or "" when all went through.
inline std::string OpenAndReadAll(const std::string& file, engine::OpenMode mode = engine::OpenMode::kCreate) {
  try {
    engine::Isam isam;
    isam.OpenTable(1, file, "Names", CardLayout(), mode);
    engine::Record r;
    for (const char* index : {"", "AssocName", "ByNum"}) {
      if (*index && !isam.HasIndex(1, index)) continue;
      isam.SetIndex(1, index);
      for (isam.MoveFirst(1); !isam.AtEnd(1); isam.MoveNext(1)) isam.Retrieve(1, r);
      for (isam.MoveLast(1); !isam.AtBeginning(1); isam.MovePrevious(1)) isam.Retrieve(1, r);
    }
    for (isam.MoveFirst(1); !isam.AtEnd(1); isam.MoveNext(1)) {
      isam.Retrieve(1, r);
      r[2] = std::string("changed");
      isam.Update(1, r);
    }
    isam.Insert(1, {std::string("New"), 1, std::string("x")});
    isam.Commit();
    return "";
  } catch (const platform::ProgramError& e) {
    return e.where() + " | " + e.cause();
  }
}

// Runs `sql` on the file through SQLite; with `by_hand`, the statements of
// the schema may be rewritten (writable_schema), as a crafted file's are.
inline void RunSql(const std::string& file, const std::string& sql, bool by_hand = false) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  if (by_hand) sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
  std::string statements = by_hand ? "PRAGMA writable_schema=ON; " + sql + "; PRAGMA writable_schema=OFF" : sql;
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

}  // namespace pelm::testing
