// A channel's table, its indexes and its cursor, on SQLite.
#include "engine/table.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <limits>

#include "engine/file_format.h"
#include "engine/schema_check.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/error.h"

namespace pelm::engine {
using platform::EqualIgnoringCase;
namespace {

std::string Quote(const std::string& name) { return QuoteName(name); }

std::string Param(std::size_t n) { return "?" + std::to_string(n); }

}  // namespace

Table::Table(DbFile& file, const std::string& table, const Layout& layout, bool create)
    : file_(file), table_(table), layout_(layout) {
  if (layout_.empty()) file_.Fail("table \"" + table + "\" is opened without any fields");
  if (EqualIgnoringCase(table, kIdsTable)) file_.Fail("the table \"" + table + "\" is the engine's own");
  for (std::size_t i = 0; i < layout_.size(); ++i) {
    const Column& c = layout_[i];
    bool reserved = EqualIgnoringCase(c.name, kIdColumn) || EqualIgnoringCase(c.name, kSeqColumn) ||
                    EqualIgnoringCase(c.name, "rowid") ||
                    EqualIgnoringCase(c.name, "oid") || EqualIgnoringCase(c.name, "_rowid_");
    if (c.name.empty() || reserved || (c.type == Type::Text && c.width <= 0)) {
      file_.Fail("table \"" + table + "\" is opened with an unusable field \"" + c.name + "\"");
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (EqualIgnoringCase(layout_[j].name, c.name)) {
        file_.Fail("table \"" + table + "\" is opened with the field \"" + c.name + "\" twice");
      }
    }
    quoted_.push_back(Quote(c.name));
  }

  file_.Begin();
  Statement find = file_.Prepare(
      "SELECT name FROM sqlite_schema WHERE type='table' AND name=?1 COLLATE NOCASE");
  sqlite3_bind_text(find.get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_STATIC);
  bool exists;
  {
    StatementUse use(find.get());
    exists = file_.Step(find.get());
    if (exists) table_ = reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 0));
  }
  sql_table_ = Quote(table_);
  if (exists) {
    CheckLayout();
  } else if (!create) {
    file_.Fail("the file holds no table \"" + table + "\"");
  } else {
    file_.MarkTextFormat();
    file_.ChangeSchema(CreateTableSql(table_, layout_));
  }

  auto rowid_order = std::make_unique<Index>();
  current_ = rowid_order.get();
  indexes_.push_back(std::move(rowid_order));
  LoadIndexes();
  MoveFirst();
}

// An existing table must have every field of the layout, with a type of the
// same kind (text or integer); further columns are left alone.
void Table::CheckLayout() {
  Statement info = file_.Prepare("SELECT name, type FROM pragma_table_info(?1)");
  sqlite3_bind_text(info.get(), 1, table_.data(), static_cast<int>(table_.size()), SQLITE_STATIC);
  std::vector<std::pair<std::string, std::string>> columns;
  {
    StatementUse use(info.get());
    while (file_.Step(info.get())) {
      auto text = [&](int i) {
        const unsigned char* t = sqlite3_column_text(info.get(), i);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
      };
      columns.emplace_back(text(0), text(1));
    }
  }
  bool has_seq = std::any_of(columns.begin(), columns.end(),
                             [](const auto& col) { return EqualIgnoringCase(col.first, kSeqColumn); });
  if (!has_seq) file_.Fail("table \"" + table_ + "\" was not made by this program");
  for (const Column& c : layout_) {
    auto found = std::find_if(columns.begin(), columns.end(),
                              [&](const auto& col) { return EqualIgnoringCase(col.first, c.name); });
    if (found == columns.end()) {
      file_.Fail("table \"" + table_ + "\" lacks the field " + c.name +
                 "; the file was not made by this program");
    }
    std::string type = found->second;
    std::transform(type.begin(), type.end(), type.begin(), platform::AsciiLower);
    bool integer = type.find("int") != std::string::npos;
    if (integer != (c.type == Type::Int16 || c.type == Type::Int32)) {
      file_.Fail("field " + c.name + " of table \"" + table_ + "\" holds " +
                 (integer ? "numbers" : "texts") + " where this program keeps " +
                 (integer ? "texts" : "numbers"));
    }
  }
}

// The table's indexes are the SQLite indexes named "<table>.<index>" whose
// columns are fields of the layout followed by isam_seq.
void Table::LoadIndexes() {
  Statement list = file_.Prepare("SELECT name FROM pragma_index_list(?1)");
  Statement info = file_.Prepare("SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
  sqlite3_bind_text(list.get(), 1, table_.data(), static_cast<int>(table_.size()), SQLITE_STATIC);
  std::vector<std::string> names;
  {
    StatementUse use(list.get());
    while (file_.Step(list.get())) {
      const unsigned char* t = sqlite3_column_text(list.get(), 0);
      if (t != nullptr) names.emplace_back(reinterpret_cast<const char*>(t));
    }
  }
  std::string prefix = table_ + ".";
  for (const std::string& sql_name : names) {
    if (sql_name.size() <= prefix.size() ||
        !EqualIgnoringCase(std::string_view(sql_name).substr(0, prefix.size()), prefix)) {
      continue;
    }
    auto ix = std::make_unique<Index>();
    ix->name = sql_name.substr(prefix.size());
    ix->sql_name = sql_name;
    bool usable = true, ends_with_seq = false;
    sqlite3_bind_text(info.get(), 1, sql_name.data(), static_cast<int>(sql_name.size()),
                      SQLITE_STATIC);
    {
      StatementUse use(info.get());
      while (file_.Step(info.get())) {
        const unsigned char* t = sqlite3_column_text(info.get(), 0);
        std::string column = t ? reinterpret_cast<const char*>(t) : "";
        if (ends_with_seq) usable = false;  // isam_seq only at the end
        if (EqualIgnoringCase(column, kSeqColumn)) {
          ends_with_seq = true;
          continue;
        }
        auto found = std::find_if(layout_.begin(), layout_.end(),
                                  [&](const Column& c) { return EqualIgnoringCase(c.name, column); });
        if (found == layout_.end()) {
          usable = false;
        } else {
          ix->columns.push_back(static_cast<int>(found - layout_.begin()));
        }
      }
    }
    if (usable && ends_with_seq && !ix->columns.empty()) indexes_.push_back(std::move(ix));
  }
}

int Table::FieldPosition(const std::string& name) const {
  for (std::size_t i = 0; i < layout_.size(); ++i) {
    if (EqualIgnoringCase(layout_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

Table::Index* Table::FindIndex(const std::string& name) const {
  for (const auto& ix : indexes_) {
    if (EqualIgnoringCase(ix->name, name)) return ix.get();
  }
  return nullptr;
}


// "SELECT rowid, isam_seq, <every field> FROM <table> INDEXED BY <index>":
// the columns Fetch reads, so that a move brings the record it lands on
// with it. Naming the index keeps SQLite from walking the table instead.
std::string Table::Select(const Index* ix) const {
  std::string sql = std::string("SELECT rowid, ") + kSeqColumn;
  for (const std::string& column : quoted_) sql += ", " + column;
  sql += " FROM " + sql_table_;
  if (ix != nullptr) sql += ix->columns.empty() ? " NOT INDEXED" : " INDEXED BY " + Quote(ix->sql_name);
  return sql;
}

std::string Table::OrderBy(const Index& ix, bool descending) const {
  std::string sql = " ORDER BY ";
  for (int c : ix.columns) sql += quoted_[static_cast<std::size_t>(c)] + (descending ? " DESC, " : ", ");
  sql += ix.columns.empty() ? "rowid" : kSeqColumn;
  if (descending) sql += " DESC";
  return sql;
}

std::string Table::Beyond(const Index& ix, const char* op) const {
  if (ix.columns.empty()) return std::string("rowid") + op + "?1";
  std::string left = "(", right = "(";
  for (std::size_t i = 0; i < ix.columns.size(); ++i) {
    left += quoted_[static_cast<std::size_t>(ix.columns[i])] + ",";
    right += Param(i + 1) + ",";
  }
  return left + kSeqColumn + ")" + op + right + Param(ix.columns.size() + 1) + ")";
}

namespace {

// "a=?1 AND b=?2" over the first `count` key columns.
template <class Quoted>
std::string Equalities(const std::vector<int>& columns, std::size_t count, const Quoted& quoted) {
  std::string sql;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) sql += " AND ";
    sql += quoted[static_cast<std::size_t>(columns[i])] + "=" + Param(i + 1);
  }
  return sql;
}

// "(a,b)>(?1,?2)", or "a>?1" for one column, with the given operator.
template <class Quoted>
std::string Compare(const std::vector<int>& columns, std::size_t count, const Quoted& quoted,
                    const char* op) {
  std::string left, right;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) left += ",", right += ",";
    left += quoted[static_cast<std::size_t>(columns[i])];
    right += Param(i + 1);
  }
  if (count > 1) left = "(" + left + ")", right = "(" + right + ")";
  return left + op + right;
}

}  // namespace

void Table::FillPart(int column, const Value& value, Part& part) const {
  const Column& c = layout_[static_cast<std::size_t>(column)];
  if (c.type == Type::Text || c.type == Type::LongText) {
    const std::string* text = std::get_if<std::string>(&value);
    if (text == nullptr) file_.Fail("field " + c.name + " of table \"" + table_ + "\" takes a text");
    part.type = SQLITE_TEXT;
    if (c.type == Type::LongText) {
      part.s.assign(*text);
    } else {
      StoreText(*text, c.width, part.s);
    }
  } else {
    const std::int32_t* number = std::get_if<std::int32_t>(&value);
    if (number == nullptr) file_.Fail("field " + c.name + " of table \"" + table_ + "\" takes a number");
    part.type = SQLITE_INTEGER;
    part.i = *number;
    if (c.type == Type::Int16 && (part.i < std::numeric_limits<std::int16_t>::min() ||
                                  part.i > std::numeric_limits<std::int16_t>::max())) {
      file_.Fail("the value " + std::to_string(part.i) + " does not fit the 16-bit field " + c.name +
                 " of table \"" + table_ + "\"");
    }
  }
}

void Table::Normalize(const Record& record, std::vector<Part>& parts) const {
  if (record.size() != layout_.size()) {
    file_.Fail("a record of " + std::to_string(record.size()) + " fields was given to table \"" +
               table_ + "\", which has " + std::to_string(layout_.size()));
  }
  parts.resize(record.size());
  for (std::size_t i = 0; i < record.size(); ++i) FillPart(static_cast<int>(i), record[i], parts[i]);
}

void Table::BindPart(sqlite3_stmt* stmt, int n, const Part& p) {
  switch (p.type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(stmt, n, p.i); break;
    case SQLITE_FLOAT: sqlite3_bind_double(stmt, n, p.d); break;
    case SQLITE_TEXT: sqlite3_bind_text(stmt, n, p.s.data(), static_cast<int>(p.s.size()), SQLITE_STATIC); break;
    case SQLITE_BLOB: sqlite3_bind_blob(stmt, n, p.s.data(), static_cast<int>(p.s.size()), SQLITE_STATIC); break;
    default: sqlite3_bind_null(stmt, n); break;
  }
}

void Table::BindKey(sqlite3_stmt* stmt, const std::vector<Part>& key, std::size_t count) const {
  for (std::size_t i = 0; i < count; ++i) BindPart(stmt, static_cast<int>(i + 1), key[i]);
}

// The key is copied: a statement that reads on may look at its values again
// at every row it passes, long after row_ has moved on.
void Table::BindRowKey(sqlite3_stmt* stmt) {
  const std::vector<int>& columns = current_->columns;
  bound_.resize(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) bound_[i] = row_[static_cast<std::size_t>(columns[i])];
  BindKey(stmt, bound_, bound_.size());
}

namespace {

// One stored value, where it lies: in a statement's row or in a Part.
struct Field {
  int type = SQLITE_NULL;
  sqlite3_int64 i = 0;
  double d = 0;
  std::string_view s;
};

Field ColumnField(sqlite3_stmt* stmt, int col) {
  Field f;
  f.type = sqlite3_column_type(stmt, col);
  switch (f.type) {
    case SQLITE_INTEGER: f.i = sqlite3_column_int64(stmt, col); break;
    case SQLITE_FLOAT: f.d = sqlite3_column_double(stmt, col); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      // A text read as its bytes: SQLite then gives the text where it lies
      // in the page, without copying it to end it with a zero byte.
      const void* bytes = sqlite3_column_blob(stmt, col);
      if (bytes != nullptr)
        f.s = std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)));
      break;
    }
    default: break;
  }
  return f;
}

// The number a text begins with (blanks before it and a sign allowed), as
// SQLite reads a text as a number; 0 without one.
sqlite3_int64 LeadingNumber(std::string_view text) {
  std::size_t k = 0;
  while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
  bool negative = false;
  if (k < text.size() && (text[k] == '-' || text[k] == '+')) negative = text[k++] == '-';
  sqlite3_int64 v = 0;
  for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
    v = std::min<sqlite3_int64>(v * 10 + (text[k] - '0'), std::numeric_limits<std::int32_t>::max() + 1LL);
  }
  return negative ? -v : v;
}

// A text field as the file holds it, neither converted nor padded.
void StoredText(const Field& f, Value& out) {
  std::string* text = std::get_if<std::string>(&out);
  if (text == nullptr) text = &out.emplace<std::string>();
  if (f.type == SQLITE_TEXT || f.type == SQLITE_BLOB) {
    text->assign(f.s);
  } else {
    text->assign(f.type == SQLITE_INTEGER ? std::to_string(f.i) : std::string());
  }
}

// A field of the record from its stored value.
void FieldToValue(const Column& c, const Field& f, Value& out) {
  if (c.type == Type::LongText) {
    StoredText(f, out);
    return;
  }
  if (c.type == Type::Text) {
    std::string* text = std::get_if<std::string>(&out);
    if (text == nullptr) text = &out.emplace<std::string>();
    if (f.type == SQLITE_TEXT || f.type == SQLITE_BLOB) {
      RecordText(f.s, c.width, *text);
    } else {
      // A text column holds texts; anything else comes from elsewhere.
      RecordText(f.type == SQLITE_INTEGER ? std::to_string(f.i) : std::string(), c.width, *text);
    }
    return;
  }
  // A value from elsewhere that does not fit the field is held at the
  // nearest value that does; a text, by the number it begins with.
  sqlite3_int64 v = 0;
  switch (f.type) {
    case SQLITE_INTEGER: v = f.i; break;
    case SQLITE_FLOAT:
      v = f.d >= 9.2e18 ? std::numeric_limits<sqlite3_int64>::max()
          : f.d <= -9.2e18 ? std::numeric_limits<sqlite3_int64>::min()
                           : static_cast<sqlite3_int64>(f.d);
      break;
    case SQLITE_TEXT: v = LeadingNumber(f.s); break;
    default: break;
  }
  sqlite3_int64 lo = c.type == Type::Int16 ? std::numeric_limits<std::int16_t>::min()
                                           : std::numeric_limits<std::int32_t>::min();
  sqlite3_int64 hi = c.type == Type::Int16 ? std::numeric_limits<std::int16_t>::max()
                                           : std::numeric_limits<std::int32_t>::max();
  out = static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

}  // namespace

void Table::EndLive() {
  if (live_ != nullptr) sqlite3_reset(live_);
  live_ = nullptr;
}

bool Table::Fetch(sqlite3_stmt* stmt, Reads reads) {
  const bool keep = reads != Reads::kOne;
  if (live_ != stmt) EndLive();
  live_ = nullptr;
  std::size_t n = layout_.size();
  RecordId id = 0;
  sqlite3_int64 seq = 0;
  {
    // Reset when done, unless the statement is left where it is for the
    // next step.
    struct Done {
      sqlite3_stmt* stmt;
      bool reset = true;
      ~Done() {
        if (reset) sqlite3_reset(stmt);
      }
    } done{stmt};
    if (!file_.Step(stmt)) return false;
    // Every step seeks past the current record's sequence number; one that
    // is not a number (a damaged or hand-changed file) would bring the walk
    // back to the same record for ever.
    if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER)
      file_.Fail("the file is damaged (a record of table \"" + table_ + "\" has no sequence number); run pelmutl");
    id = sqlite3_column_int64(stmt, 0);
    seq = sqlite3_column_int64(stmt, 1);
    // A statement that reads on keeps its row for Retrieve; only the key
    // is taken, for the steps. Any other gives its whole row.
    scratch_.resize(n);
    auto take = [&](std::size_t i) {
      Part& p = scratch_[i];
      const Field f = ColumnField(stmt, static_cast<int>(i + 2));
      p.type = f.type;
      p.i = f.i;
      p.d = f.d;
      p.s.assign(f.s);
    };
    if (keep) {
      for (int c : current_->columns) take(static_cast<std::size_t>(c));
    } else {
      for (std::size_t i = 0; i < n; ++i) take(i);
    }
    done.reset = !keep;
  }
  if (keep) {
    live_ = stmt;
    live_index_ = current_;
    live_forward_ = reads == Reads::kOnForward;
    live_generation_ = file_.Generation();
  }
  row_.swap(scratch_);
  row_whole_ = !keep;
  row_generation_ = file_.Generation();
  id_ = id;
  seq_ = seq;
  place_ = Place::kOnRecord;
  unsure_ = false;
  return true;
}

void Table::Hold(std::vector<Part>& parts, RecordId id, sqlite3_int64 seq) {
  EndLive();
  row_.swap(parts);
  row_whole_ = true;
  row_generation_ = file_.Generation();
  id_ = id;
  seq_ = seq;
  place_ = Place::kOnRecord;
  unsure_ = false;
}

void Table::LandOff(Place place) {
  EndLive();
  place_ = place;
  // Whether the table is empty is asked only when it matters (Settle): a
  // walk that runs off its end, or a seek that finds nothing, needs to
  // know only that it is off the records.
  unsure_ = place != Place::kEmpty;
  id_ = 0;
  row_.clear();
}

void Table::Settle() const {
  unsure_ = false;
  file_.Begin();
  if (!any_) any_ = file_.Prepare("SELECT 1 FROM " + sql_table_ + " LIMIT 1");
  StatementUse use(any_.get());
  if (!file_.Step(any_.get())) place_ = Place::kEmpty;
}

void Table::RequireRecord(const char* operation) const {
  if (place_ != Place::kOnRecord) {
    file_.Fail(std::string("there is no current record in table \"") + table_ + "\" to " + operation);
  }
}

void Table::CreateIndex(const std::string& index, const std::vector<std::string>& columns) {
  if (index.empty()) file_.Fail("an index of table \"" + table_ + "\" needs a name");
  if (FindIndex(index) != nullptr) {
    file_.Fail("the index \"" + index + "\" of table \"" + table_ + "\" exists already");
  }
  if (columns.empty()) file_.Fail("the index \"" + index + "\" names no fields");
  auto ix = std::make_unique<Index>();
  ix->name = index;
  ix->sql_name = table_ + "." + index;
  std::vector<std::string> fields;
  for (const std::string& name : columns) {
    auto found = std::find_if(layout_.begin(), layout_.end(),
                              [&](const Column& c) { return EqualIgnoringCase(c.name, name); });
    if (found == layout_.end()) {
      file_.Fail("the index \"" + index + "\" names " + name + ", which is no field of table \"" +
                 table_ + "\"");
    }
    if (found->type == Type::LongText) {
      file_.Fail("the index \"" + index + "\" names " + name + ", a long text, which no index takes");
    }
    ix->columns.push_back(static_cast<int>(found - layout_.begin()));
    fields.push_back(found->name);
  }
  file_.Begin();
  file_.ChangeSchema(CreateIndexSql(table_, index, fields));
  indexes_.push_back(std::move(ix));
}

void Table::SetIndex(const std::string& index) {
  Index* ix = FindIndex(index);
  if (ix == nullptr) file_.Fail("table \"" + table_ + "\" has no index \"" + index + "\"");
  file_.Begin();
  bool on_record = place_ == Place::kOnRecord;
  current_ = ix;
  if (on_record) {
    MoveToRecord(id_);
  } else {
    LandOff(Place::kPastLast);
  }
}

bool Table::FetchRecord(RecordId id) {
  sqlite3_stmt* stmt = Ready(by_id_, [&] { return Select(nullptr) + " WHERE rowid=?1"; });
  sqlite3_bind_int64(stmt, 1, id);
  return Fetch(stmt, Reads::kOne);
}

void Table::MoveToRecord(RecordId id) {
  file_.Begin();
  if (!FetchRecord(id)) LandOff(Place::kPastLast);
}

void Table::Seek(const std::vector<Value>& key, bool equal) {
  Index& ix = *current_;
  std::size_t n = ix.columns.size();
  if (n == 0) file_.Fail("a seek on table \"" + table_ + "\" needs an index to be selected");
  if (key.empty() || key.size() > n) {
    file_.Fail("a seek on index \"" + ix.name + "\" takes 1 to " + std::to_string(n) +
               " key values, not " + std::to_string(key.size()));
  }
  // Kept while the statement reads on (see BindRowKey).
  std::vector<Part>& parts = bound_;
  parts.resize(key.size());
  for (std::size_t i = 0; i < key.size(); ++i) FillPart(ix.columns[i], key[i], parts[i]);
  file_.Begin();
  std::size_t k = key.size();
  std::vector<Statement>& slots = equal ? ix.seek_equal : ix.seek_at_least;
  if (slots.size() < n) slots.resize(n);
  // A seek of keys at least the given ones reads on in the index order, so
  // the steps after it continue it; one of equal keys ends with them.
  sqlite3_stmt* stmt = Ready(slots[k - 1], [&] {
    std::string where = equal ? Equalities(ix.columns, k, quoted_) : Compare(ix.columns, k, quoted_, ">=");
    return Select(&ix) + " WHERE " + where + OrderBy(ix, false) + (equal ? " LIMIT 1" : "");
  });
  BindKey(stmt, parts, k);
  if (!Fetch(stmt, equal ? Reads::kOne : Reads::kOnForward)) LandOff(Place::kPastLast);
}

void Table::SeekEqual(const std::vector<Value>& key) { Seek(key, true); }
void Table::SeekGreaterOrEqual(const std::vector<Value>& key) { Seek(key, false); }

void Table::MoveFirst() {
  file_.Begin();
  sqlite3_stmt* stmt = Ready(current_->first, [&] { return Select(current_) + OrderBy(*current_, false); });
  if (!Fetch(stmt, Reads::kOnForward)) LandOff(Place::kEmpty);
}

void Table::MoveLast() {
  file_.Begin();
  sqlite3_stmt* stmt = Ready(current_->last, [&] { return Select(current_) + OrderBy(*current_, true); });
  if (!Fetch(stmt, Reads::kOnBackward)) LandOff(Place::kEmpty);
}

// From the current record to the next (or previous) one in the current
// order: the statement that landed on the current record read on, while it
// still can (nothing has been written since, and it went the same way);
// otherwise one seek past the current key and isam_seq, which reads on in
// turn.
void Table::Step(bool forward) {
  Index& ix = *current_;
  if (live_ != nullptr && live_forward_ == forward && live_index_ == &ix &&
      live_generation_ == file_.Generation() && sqlite3_stmt_busy(live_)) {
    if (!Fetch(live_, forward ? Reads::kOnForward : Reads::kOnBackward))
      LandOff(forward ? Place::kPastLast : Place::kBeforeFirst);
    return;
  }
  std::size_t n = ix.columns.size();
  Statement& slot = forward ? ix.next : ix.previous;
  sqlite3_stmt* stmt = Ready(slot, [&] {
    return Select(&ix) + " WHERE " + Beyond(ix, forward ? ">" : "<") + OrderBy(ix, !forward);
  });
  BindRowKey(stmt);
  sqlite3_bind_int64(stmt, static_cast<int>(n + 1), n == 0 ? id_ : seq_);
  if (!Fetch(stmt, forward ? Reads::kOnForward : Reads::kOnBackward))
    LandOff(forward ? Place::kPastLast : Place::kBeforeFirst);
}

void Table::MoveNext() {
  file_.Begin();
  switch (place_) {
    case Place::kOnRecord: Step(true); break;
    case Place::kBeforeFirst: MoveFirst(); break;
    default: LandOff(Place::kPastLast); break;
  }
}

void Table::MovePrevious() {
  file_.Begin();
  switch (place_) {
    case Place::kOnRecord: Step(false); break;
    case Place::kBeforeFirst: LandOff(Place::kBeforeFirst); break;
    default: MoveLast(); break;
  }
}

void Table::Retrieve(Record& out, bool stored) {
  RequireRecord("retrieve");
  file_.Begin();
  out.resize(layout_.size());
  const auto field = [stored](const Column& c, const Field& f, Value& v) {
    if (stored && c.type == Type::Text) {
      StoredText(f, v);
    } else {
      FieldToValue(c, f, v);
    }
  };
  // The record came with the move that landed on it: it is still in the
  // row of the statement that reads on from it, or held whole. It is read
  // again only when the file has been written (or rolled back) since, or
  // the statement has been reset.
  const std::uint64_t now = file_.Generation();
  if (live_ != nullptr && live_generation_ == now && sqlite3_stmt_busy(live_)) {
    for (std::size_t i = 0; i < layout_.size(); ++i) field(layout_[i], ColumnField(live_, static_cast<int>(i + 2)), out[i]);
    return;
  }
  if ((!row_whole_ || row_generation_ != now) && !FetchRecord(id_)) {
    file_.Fail("the current record of table \"" + table_ + "\" no longer exists");
  }
  for (std::size_t i = 0; i < layout_.size(); ++i) {
    const Part& p = row_[i];
    Field f;
    f.type = p.type;
    f.i = p.i;
    f.d = p.d;
    f.s = p.s;
    field(layout_[i], f, out[i]);
  }
}

void Table::Insert(const Record& record) {
  EndLive();
  std::vector<Part>& parts = spare_;
  Normalize(record, parts);
  file_.Begin();
  // A plain insert of one row, its id given by the file: SQLite then needs
  // no journal of the statement, which a bulk insert would otherwise write
  // for every record.
  sqlite3_stmt* stmt = Prepared(insert_, [&] {
    const std::string id = Param(quoted_.size() + 1);
    std::string sql = "INSERT INTO " + sql_table_ + "(" + kIdColumn + ", " + kSeqColumn;
    std::string values = id + ", " + id;
    for (std::size_t i = 0; i < quoted_.size(); ++i) {
      sql += ", " + quoted_[i];
      values += ", " + Param(i + 1);
    }
    return sql + ") VALUES(" + values + ")";
  });
  const RecordId id = file_.NewRecordId(table_);
  BindKey(stmt, parts, parts.size());
  sqlite3_bind_int64(stmt, static_cast<int>(parts.size() + 1), id);
  {
    StatementUse use(stmt);
    file_.Step(stmt);
  }
  file_.Changed();
  Hold(parts, id, id);
}

void Table::Update(const Record& record) {
  RequireRecord("update");
  EndLive();
  std::vector<Part>& parts = spare_;
  Normalize(record, parts);
  file_.Begin();
  sqlite3_stmt* stmt = Prepared(update_, [&] {
    std::string sql = "UPDATE " + sql_table_ + " SET ";
    for (std::size_t i = 0; i < quoted_.size(); ++i) sql += (i ? ", " : "") + quoted_[i] + "=" + Param(i + 1);
    return sql + " WHERE rowid=" + Param(quoted_.size() + 1);
  });
  BindKey(stmt, parts, parts.size());
  sqlite3_bind_int64(stmt, static_cast<int>(parts.size() + 1), id_);
  {
    StatementUse use(stmt);
    file_.Step(stmt);
  }
  if (sqlite3_changes(file_.db()) == 0) {
    file_.Fail("the current record of table \"" + table_ + "\" no longer exists");
  }
  file_.Changed();
  Hold(parts, id_, seq_);
}

void Table::Delete() {
  RequireRecord("delete");
  file_.Begin();
  // A statement reading forward from the record may go on past it once it
  // is deleted: SQLite keeps a pending read right when the row it stands on
  // is deleted (and only then, so nothing else may have been written).
  const bool reads_on = live_ != nullptr && live_forward_ && live_index_ == current_ &&
                        live_generation_ == file_.Generation() && sqlite3_stmt_busy(live_);
  if (!reads_on) EndLive();
  sqlite3_stmt* stmt = Prepared(delete_, [&] { return "DELETE FROM " + sql_table_ + " WHERE rowid=?1"; });
  sqlite3_bind_int64(stmt, 1, id_);
  {
    StatementUse use(stmt);
    file_.Step(stmt);
  }
  if (sqlite3_changes(file_.db()) == 0) {
    file_.Fail("the current record of table \"" + table_ + "\" no longer exists");
  }
  file_.Changed();
  if (reads_on) live_generation_ = file_.Generation();
  file_.RecordDeleted(table_, id_);
  // The step needs only the deleted record's key and place, not the record.
  Step(true);
}

std::int64_t Table::DeleteRange(const Value& first, const Value& last, const std::string& field,
                                const std::vector<Value>& kept) {
  if (current_->columns.empty()) file_.Fail("a range is deleted in an index's order, not in record-id order");
  auto found = std::find_if(layout_.begin(), layout_.end(),
                            [&](const Column& c) { return EqualIgnoringCase(c.name, field); });
  if (found == layout_.end()) file_.Fail(field + " is no field of table \"" + table_ + "\"");
  const int column = static_cast<int>(found - layout_.begin());
  EndLive();
  file_.Begin();
  const int key_column = current_->columns.front();
  const std::string slot = current_->sql_name + "/" + std::to_string(column) + "/" + std::to_string(kept.size());
  // Deleted in the index's order from its first key column, so that the
  // statement walks only the range; a text compares as the column's keys
  // do (case-blind for A-Z).
  sqlite3_stmt* stmt = Prepared(delete_range_[slot], [&] {
    const std::string key = quoted_[static_cast<std::size_t>(key_column)];
    std::string sql = "DELETE FROM " + sql_table_ + " INDEXED BY " + Quote(current_->sql_name) + " WHERE " + key +
                      " >= ?1 AND " + key + " <= ?2";
    if (!kept.empty()) {
      sql += " AND " + quoted_[static_cast<std::size_t>(column)] + " NOT IN (";
      for (std::size_t i = 0; i < kept.size(); ++i) sql += (i ? ", " : "") + Param(i + 3);
      sql += ")";
    }
    return sql;
  });
  // Bound texts stay where they are until the statement has run.
  std::vector<Part> parts(kept.size() + 2);
  FillPart(key_column, first, parts[0]);
  FillPart(key_column, last, parts[1]);
  for (std::size_t i = 0; i < kept.size(); ++i) FillPart(column, kept[i], parts[i + 2]);
  for (std::size_t i = 0; i < parts.size(); ++i) BindPart(stmt, static_cast<int>(i + 1), parts[i]);
  std::int64_t deleted = 0;
  file_.RecordsDeleted(table_, [&] {
    StatementUse use(stmt);
    file_.Step(stmt);
    deleted = sqlite3_changes(file_.db());
  });
  file_.Changed();
  LandOff(Place::kPastLast);
  return deleted;
}

std::int64_t Table::RecordCount() {
  file_.Begin();
  sqlite3_stmt* stmt = Prepared(count_, [&] { return "SELECT count(*) FROM " + sql_table_; });
  StatementUse use(stmt);
  file_.Step(stmt);
  return sqlite3_column_int64(stmt, 0);
}

namespace {

// The test of a search, as the SQL function isam_accepts(text, ...) asks
// it of each row: the texts in the records' code page, and the failure of
// the test, which must not cross SQLite's own code.
struct SearchTest {
  const TextTest& accept;
  std::vector<std::string> texts;
  std::vector<std::string_view> views;
  std::exception_ptr failure;
};

void Accepts(sqlite3_context* context, int argc, sqlite3_value** argv) {
  SearchTest& test = *static_cast<SearchTest*>(sqlite3_user_data(context));
  try {
    for (int i = 0; i < argc; ++i) {
      std::string& text = test.texts[static_cast<std::size_t>(i)];
      text.clear();
      const void* bytes = sqlite3_value_blob(argv[i]);
      if (bytes != nullptr) {
        platform::AppendUtf8AsCp437(
            text, std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_value_bytes(argv[i]))));
      }
      test.views[static_cast<std::size_t>(i)] = text;
    }
    sqlite3_result_int(context, test.accept(test.views) ? 1 : 0);
  } catch (...) {
    // Any failure at all: it is rethrown once SQLite has given the
    // statement back.
    test.failure = std::current_exception();
    sqlite3_result_error(context, "the search failed", -1);
  }
}

}  // namespace

// One statement reads the rows in record-id order and calls the test on
// the fields it tests alone; only a row it accepts has its other columns
// read. The function is made for the search and dropped after it: nothing
// of it stays on the connection.
void Table::Search(const std::vector<int>& fields, const TextTest& accept, const TakeRecord& take) {
  for (int c : fields) {
    if (c < 0 || static_cast<std::size_t>(c) >= layout_.size() || layout_[static_cast<std::size_t>(c)].type != Type::Text)
      file_.Fail("a search of table \"" + table_ + "\" tests only text fields");
  }
  LandOff(Place::kPastLast);
  file_.Begin();
  SearchTest test{accept, std::vector<std::string>(fields.size()), std::vector<std::string_view>(fields.size()), {}};
  const int n = static_cast<int>(fields.size());
  sqlite3* db = file_.db();
  if (sqlite3_create_function_v2(db, "isam_accepts", n, SQLITE_UTF8, &test, Accepts, nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    file_.Fail(sqlite3_errcode(db));
  }
  struct Drop {
    sqlite3* db;
    int n;
    ~Drop() { sqlite3_create_function_v2(db, "isam_accepts", n, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr); }
  } drop{db, n};
  std::string tested;
  for (int c : fields) tested += (tested.empty() ? "" : ", ") + quoted_[static_cast<std::size_t>(c)];
  Statement stmt = file_.Prepare(Select(nullptr) + " WHERE isam_accepts(" + tested + ")");
  Record record(layout_.size());
  for (;;) {
    bool row = false;
    try {
      row = file_.Step(stmt.get());
    } catch (const platform::ProgramError&) {
      if (test.failure) std::rethrow_exception(test.failure);
      throw;
    }
    if (!row) break;
    for (std::size_t i = 0; i < layout_.size(); ++i)
      FieldToValue(layout_[i], ColumnField(stmt.get(), static_cast<int>(i + 2)), record[i]);
    take(sqlite3_column_int64(stmt.get(), 0), record);
  }
}

namespace {

// Where a walk's statement holds what it reads of one joined table.
struct JoinedColumns {
  const Table* table = nullptr;
  int id = 0;                  // its rowid
  std::vector<int> fields;     // its fields asked for
  int same = -1;               // whether its copy is equal to the record
};

class WalkRow : public Walked {
 public:
  WalkRow(Table& walked, const std::vector<JoinedColumns>& joined)
      : walked_(walked), layout_(walked.layout()), joined_(joined) {}

  // The row the walk is on: of a statement that reads the joins, or of
  // one that reads only the walked table (a record that no row of the
  // first join goes with, and so none of a later one); with the record's
  // fields after its rowid or without them.
  void On(sqlite3_stmt* stmt, bool with_joins, bool with_fields) {
    stmt_ = stmt;
    with_joins_ = with_joins;
    fields_ = with_fields;
  }

  RecordId Id() const override { return sqlite3_column_int64(stmt_, 0); }
  void Retrieve(Record& out) const override { Fields(out, false); }
  void RetrieveStored(Record& out) const override { Fields(out, true); }
  RecordId JoinedId(int join) const override {
    const int column = At(join).id;
    // No row reads as NULL, which SQLite gives as 0.
    return with_joins_ ? sqlite3_column_int64(stmt_, column) : 0;
  }
  std::string_view Text(int join, int i) const override {
    const int column = Column(join, i);
    if (!with_joins_) return {};
    switch (sqlite3_column_type(stmt_, column)) {
      case SQLITE_INTEGER: {
        // A number where a text belongs, as the file holds it: its digits.
        const unsigned char* digits = sqlite3_column_text(stmt_, column);
        return digits == nullptr ? std::string_view() : reinterpret_cast<const char*>(digits);
      }
      case SQLITE_TEXT:
      case SQLITE_BLOB: {
        // As its bytes: SQLite gives them where they lie in the page.
        const void* bytes = sqlite3_column_blob(stmt_, column);
        return bytes == nullptr ? std::string_view()
                                : std::string_view(static_cast<const char*>(bytes),
                                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
      }
      default: return {};
    }
  }
  std::int32_t Integer(int join, int i) const override {
    const JoinedColumns& j = At(join);
    const int column = Column(join, i);
    if (!with_joins_) return 0;
    Value v;
    FieldToValue(j.table->layout()[static_cast<std::size_t>(j.fields[static_cast<std::size_t>(i)])],
                 ColumnField(stmt_, column), v);
    const std::int32_t* n = std::get_if<std::int32_t>(&v);
    return n != nullptr ? *n : 0;
  }
  bool Same(int join) const override {
    const int column = At(join).same;
    return with_joins_ && column >= 0 && sqlite3_column_int(stmt_, column) != 0;
  }

 private:
  const JoinedColumns& At(int join) const { return joined_.at(static_cast<std::size_t>(join)); }
  int Column(int join, int i) const {
    const JoinedColumns& j = At(join);
    if (i < 0 || static_cast<std::size_t>(i) >= j.fields.size()) {
      throw platform::ProgramError("a walk", "field " + std::to_string(i) + " of a join was not read");
    }
    return j.id + 1 + i;
  }
  void Fields(Record& out, bool stored) const {
    if (!fields_) {
      walked_.MoveToRecord(Id());
      walked_.Retrieve(out, stored);
      return;
    }
    out.resize(layout_.size());
    for (std::size_t i = 0; i < layout_.size(); ++i) {
      const Field f = ColumnField(stmt_, static_cast<int>(i + 1));
      if (stored && layout_[i].type == Type::Text) {
        StoredText(f, out[i]);
      } else {
        FieldToValue(layout_[i], f, out[i]);
      }
    }
  }

  sqlite3_stmt* stmt_ = nullptr;
  bool with_joins_ = true;
  bool fields_ = false;
  Table& walked_;
  const Layout& layout_;
  const std::vector<JoinedColumns>& joined_;
};

}  // namespace

// The joins as one statement, each a LEFT JOIN through an index that
// leads with its field (or by rowid), whose rows of one key SQLite reads
// in the index's order - that of isam_seq, the record ids - so that a
// record's first result row holds the first row of each join. A copy is
// compared field by field in binary (the stored texts exactly, not as
// keys compare them), and SQLite stops at the first field that differs.
//
// Where the first join goes with the walked record itself through an
// index (the usual walk: a table of rows kept for some of its records),
// the statement is led by that index instead, read in its order, with
// the walked record found by its rowid: reading an index in order and
// the records one after the other costs far less than a seek of the
// index for every record. The records that no row of that join goes
// with are then read between its rows, by a second statement over the
// range of record ids between them, which is not run at all between
// records next to each other. Both give the records in record-id order.
void Table::Walk(const std::vector<const Table*>& tables, const std::vector<Join>& joins, bool fields,
                 const TakeWalked& take) {
  LandOff(Place::kPastLast);
  file_.Begin();
  std::string whole = "SELECT t.rowid";
  for (const std::string& column : quoted_) whole += ", t." + column;
  std::string select = fields ? whole : "SELECT t.rowid", from;
  const bool led = !joins.empty() && !joins.front().field.empty() && joins.front().of < 0;
  int next = fields ? static_cast<int>(quoted_.size()) + 1 : 1;
  std::vector<JoinedColumns> joined(joins.size());
  for (std::size_t k = 0; k < joins.size(); ++k) {
    const Join& join = joins[k];
    const Table& other = *tables[k];
    const std::string alias = "j" + std::to_string(k);
    auto field_of = [&](const Table& table, const std::string& name) {
      const int at = table.FieldPosition(name);
      if (at < 0) file_.Fail(name + " is no field of table \"" + table.table_ + "\", which a walk joins");
      return at;
    };
    std::string source = "t.rowid";
    if (join.of >= 0) {
      if (static_cast<std::size_t>(join.of) >= k) file_.Fail("a walk's join names a join that comes after it");
      const Table& before = *tables[static_cast<std::size_t>(join.of)];
      source = "j" + std::to_string(join.of) + "." +
               before.quoted_[static_cast<std::size_t>(field_of(before, join.of_field))];
    }
    if (join.field.empty()) {
      from += " LEFT JOIN " + other.sql_table_ + " AS " + alias + " ON " + alias + ".rowid = " + source;
    } else {
      const int at = field_of(other, join.field);
      // One of that field alone, where there is one: its order is that of
      // the field and then of the record ids.
      const Index* ix = nullptr;
      for (const auto& candidate : other.indexes_) {
        if (!candidate->columns.empty() && candidate->columns.front() == at &&
            (ix == nullptr || (ix->columns.size() > 1 && candidate->columns.size() == 1))) {
          ix = candidate.get();
        }
      }
      if (ix == nullptr) file_.Fail("table \"" + other.table_ + "\" has no index on " + join.field + " for a walk");
      const std::string indexed = other.sql_table_ + " AS " + alias + " INDEXED BY " + Quote(ix->sql_name);
      const std::string field = alias + "." + other.quoted_[static_cast<std::size_t>(at)];
      if (led && k == 0) {
        // CROSS JOIN keeps the index's table the outer loop.
        from = " FROM " + indexed + " CROSS JOIN " + sql_table_ + " AS t ON t.rowid = " + field;
      } else {
        from += " LEFT JOIN " + indexed + " ON " + field + " = " + source;
      }
    }
    JoinedColumns& columns = joined[k];
    columns.table = &other;
    columns.id = next++;
    select += ", " + alias + ".rowid";
    for (int f : join.fields) {
      if (f < 0 || static_cast<std::size_t>(f) >= other.layout_.size()) {
        file_.Fail("a walk reads a field that table \"" + other.table_ + "\" does not have");
      }
      select += ", " + alias + "." + other.quoted_[static_cast<std::size_t>(f)];
      columns.fields.push_back(f);
      ++next;
    }
    if (join.copy_from >= 0) {
      const std::size_t first = static_cast<std::size_t>(join.copy_from);
      bool fits = first + layout_.size() == other.layout_.size();
      for (std::size_t i = 0; fits && i < layout_.size(); ++i) fits = other.layout_[first + i].type == layout_[i].type;
      if (!fits) file_.Fail("table \"" + other.table_ + "\" holds no copy of the records of table \"" + table_ + "\"");
      std::string equal;
      for (std::size_t i = 0; i < layout_.size(); ++i) {
        equal += (i ? " AND t." : "t.") + quoted_[i] + " = " + alias + "." + other.quoted_[first + i] +
                 " COLLATE BINARY";
      }
      select += ", CASE WHEN " + equal + " THEN 1 ELSE 0 END";
      columns.same = next++;
    }
  }
  WalkRow row(*this, joined);
  RecordId last = 0;
  bool begun = false;
  if (!led) {
    Statement stmt = file_.Prepare(select + " FROM " + sql_table_ + " AS t NOT INDEXED" + from + " ORDER BY t.rowid");
    row.On(stmt.get(), true, fields);
    while (file_.Step(stmt.get())) {
      // Further rows of one record are other rows of a join that go with
      // it: the first is the one read.
      const RecordId id = row.Id();
      if (begun && id == last) continue;
      begun = true;
      last = id;
      take(row);
    }
    LandOff(Place::kPastLast);
    return;
  }
  // The order of the index (its field, then isam_seq), which SQLite reads
  // it in without sorting: the first row for a record is the first by id.
  const Table& first_table = *tables.front();
  Statement stmt = file_.Prepare(
      select + from + " ORDER BY j0." +
      first_table.quoted_[static_cast<std::size_t>(first_table.FieldPosition(joins.front().field))] +
      ", j0.isam_seq");
  // The records from `low` to `high` (both included), which no row of the
  // first join goes with, read with their fields: a record without a row
  // for it is all but always one whose fields are asked for, and they are
  // read with it for little more than its rowid.
  Statement between =
      file_.Prepare(whole + " FROM " + sql_table_ + " AS t WHERE t.rowid BETWEEN ?1 AND ?2 ORDER BY t.rowid");
  auto unjoined = [&](RecordId low, RecordId high) {
    if (low > high) return;
    sqlite3_bind_int64(between.get(), 1, low);
    sqlite3_bind_int64(between.get(), 2, high);
    StatementUse use(between.get());
    row.On(between.get(), false, true);
    while (file_.Step(between.get())) take(row);
  };
  while (file_.Step(stmt.get())) {
    const RecordId id = sqlite3_column_int64(stmt.get(), 0);
    if (begun && id <= last) continue;  // a further row of the first join for the same record
    if (id > std::numeric_limits<RecordId>::min()) {
      unjoined(begun ? last + 1 : std::numeric_limits<RecordId>::min(), id - 1);
    }
    begun = true;
    last = id;
    row.On(stmt.get(), true, fields);
    take(row);
  }
  if (!begun) {
    unjoined(std::numeric_limits<RecordId>::min(), std::numeric_limits<RecordId>::max());
  } else if (last < std::numeric_limits<RecordId>::max()) {
    unjoined(last + 1, std::numeric_limits<RecordId>::max());
  }
  LandOff(Place::kPastLast);
}

}  // namespace pelm::engine
