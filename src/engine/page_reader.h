// Reading the rows of a damaged engine file straight from its pages,
// without SQLite: SQLite stops at the first damaged page of a table, while
// the repair tool wants every row that is still readable.
//
// A table is a tree of pages whose root page the file's schema names. The
// reader walks that tree from the root: an inner page lists child pages, a
// leaf page holds rows. A page that is not a table page, a child pointer
// outside the file or already visited, or a row whose bytes do not hold
// together is passed over, and the walk goes on with the rest of the tree.
// Free pages and pages of other trees are never read as rows, so nothing
// deleted comes back.
//
// A damaged inner page cuts its whole subtree off the table, though the
// leaves below it may be sound. Once every tree of the schema has been
// walked and the free pages noted, the leaves that nothing reached are what
// is left of such subtrees; ReadUnreachedLeaves gives their rows, for the
// caller to give back to the table whose tree was damaged.
//
// An index's entries can be read too (ReadIndex): each holds the fields of
// its key, then isam_seq and the row id, so that a row lost with a damaged
// page of its table can still be given back with the fields its indexes
// hold.
//
// Every length and offset read from the file is checked against the page
// before it is used: a damaged file can make rows go missing, never make
// the reader read outside its buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelm::engine {

// One field of a stored row, as the file holds it.
struct RawValue {
  enum class Kind { kNull, kInteger, kReal, kText, kBlob };
  Kind kind = Kind::kNull;
  std::int64_t integer = 0;
  double real = 0;
  std::string bytes;  // text (in the file's text encoding) or blob
};

struct RawRow {
  std::int64_t rowid = 0;
  std::vector<RawValue> values;
};

struct TableRead {
  std::vector<RawRow> rows;   // of an index: its entries, each with the row id of its last field
  int pages_passed_over = 0;  // pages of the tree that could not be read
  int rows_passed_over = 0;   // rows of readable pages that did not hold together
};

class PageFile {
 public:
  // Opens `name` for reading and checks its header. Throws ProgramError
  // when the file cannot be read or its header is not that of a database
  // file (without the page size nothing of it can be found).
  explicit PageFile(const std::string& name);
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  int page_size() const { return page_size_; }
  // 1 UTF-8, 2 UTF-16le, 3 UTF-16be.
  int text_encoding() const { return encoding_; }
  // Settings kept in the header that a rebuilt file takes over.
  std::uint32_t user_version() const { return user_version_; }
  std::uint32_t application_id() const { return application_id_; }
  int auto_vacuum() const { return auto_vacuum_; }  // 0 none, 1 full, 2 incremental

  // The rows of the table whose tree starts at page `root` (page 1 holds
  // the schema: type, name, tbl_name, rootpage, sql). A page that an
  // earlier walk reached already is passed over.
  TableRead ReadTable(std::uint32_t root);
  // The entries of the index whose tree starts at `root`.
  TableRead ReadIndex(std::uint32_t root);
  // Notes the pages of the index whose tree starts at `root`, without
  // reading its entries.
  void NoteIndex(std::uint32_t root);
  // Notes the pages of the file's list of free pages.
  void NoteFreePages();
  // The rows of the table leaves that no walk has reached and that are not
  // free.
  TableRead ReadUnreachedLeaves();

 private:
  enum class Tree { kTable, kIndex };
  // Walks the tree; `read` tells whether the rows or entries are wanted.
  void Walk(std::uint32_t root, Tree tree, bool read, TableRead& out);
  // Reads page `number` into `page`; false when it lies outside the file
  // or cannot be read.
  bool ReadPage(std::uint32_t number, std::vector<unsigned char>& page) const;
  void ReadLeaf(const std::vector<unsigned char>& page, std::size_t header, TableRead& out) const;
  // The index entry of the cell whose payload size starts at `at`.
  void ReadIndexEntry(const std::vector<unsigned char>& page, std::size_t at, TableRead& out) const;
  // The payload of a row or entry: the part on the page and the overflow
  // pages (a page of `tree` keeps at most `most_local` bytes of it).
  bool ReadPayload(const std::vector<unsigned char>& page, std::size_t at, std::uint64_t size,
                   std::uint64_t most_local, std::string& payload) const;

  std::string name_;
  int fd_ = -1;
  int page_size_ = 0;
  int usable_ = 0;  // page size less the bytes reserved at each page's end
  std::uint32_t page_count_ = 0;
  int encoding_ = 1;
  std::uint32_t user_version_ = 0;
  std::uint32_t application_id_ = 0;
  int auto_vacuum_ = 0;
  std::uint32_t first_free_ = 0;  // the first page of the list of free pages
  std::vector<bool> reached_;     // by page number: reached by a walk, or free
};

// Decodes a stored row's payload into its fields; false when the bytes do
// not hold together.
bool DecodeRecord(const std::string& payload, std::vector<RawValue>& values);

}  // namespace pelm::engine
