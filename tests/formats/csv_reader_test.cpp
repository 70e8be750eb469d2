// The CSV reader on its own: the line each record begins on, and the
// quotes that nothing closes, found by the reader itself or handed to it.
// The field rules are tested through the import (names/import_test.cpp).
#include "formats/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelm {
namespace {

struct Read {
  std::vector<std::string> records;  // fields joined by "|"
  std::vector<int> lines;
};

Read ReadAll(CsvReader& reader) {
  Read r;
  std::vector<std::string> fields;
  while (reader.ReadRecord(fields)) {
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) joined += (i ? "|" : "") + fields[i];
    r.records.push_back(joined);
    r.lines.push_back(reader.line());
  }
  return r;
}

TEST(CsvReader, EachRecordKnowsTheLineItBeganOn) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {"CR LF, LF and a lone CR are one line end each", "a\r\nb\nc\rd", {1, 2, 3, 4}},
      {"blank lines are counted, not read", "\r\n  \r\na\r\n\t\nb", {3, 5}},
      {"a line break inside quotes is a line", "\"x\r\ny\",z\r\n\"1\n2\n3\"\r\nw", {1, 3, 6}},
      {"an unclosed quote ends its record at its line end", "a,\"b\r\nc\r\n", {1, 2}},
  };
  for (const Case& c : cases) {
    CsvReader reader(c.text);
    EXPECT_EQ(ReadAll(reader).lines, c.lines) << c.what;
  }
  CsvReader none("");
  EXPECT_EQ(none.line(), 0);
}

// A quote is found unclosed only at the end of the text (so a text has one
// at the most); the reader reads its record again, and one given the place
// reads the same records without having to.
TEST(CsvReader, AQuoteThatNothingClosesIsFoundOnceAndHandedOn) {
  const std::string text = "x,\"y\r\n\"a\r\nb\",c\r\n\"z,w\r\nq,r\r\n";
  const std::vector<std::string> records = {"x|y a", "b\"|c", "z,w", "q|r"};
  CsvReader first(text);
  const Read once = ReadAll(first);
  EXPECT_EQ(once.records, records);
  EXPECT_EQ(once.lines, (std::vector<int>{1, 3, 4, 5}));
  const std::vector<std::size_t> places = {text.find("\"z")};
  EXPECT_EQ(first.unclosed(), places);

  CsvReader again(text, first.unclosed());
  const Read twice = ReadAll(again);
  EXPECT_EQ(twice.records, records);
  EXPECT_EQ(twice.lines, once.lines);
  EXPECT_EQ(again.unclosed(), places);

  // A place handed on is taken as it stands: the reader does not look for
  // the quote's end.
  CsvReader handed("\"a,b\",c\r\nd\r\n", {0});
  EXPECT_EQ(ReadAll(handed).records, (std::vector<std::string>{"a,b\",c", "d"}));
}

}  // namespace
}  // namespace pelm
