// The pages of an engine file read without SQLite: the file header, the
// tree of a table, its rows and their fields.
#include "engine/page_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace pelm::engine {
namespace {

// Finds and decodes the rows and index entries of an SQLite file page by page. The constructor
// takes the page size and settings from the file header. Walk then goes down one tree, handing
// table leaves to ReadLeaf and index cells to ReadIndexEntry; both gather a cell's bytes with
// ReadPayload and split them with DecodeRecord. What does not hold together is counted in the
// TableRead and skipped. The walks and NoteFreePages share the marks in reached_, so they have to
// run before ReadUnreachedLeaves, which takes the table leaves still unmarked.
constexpr unsigned char kInnerTablePage = 0x05;
constexpr unsigned char kLeafTablePage = 0x0D;
constexpr unsigned char kInnerIndexPage = 0x02;
constexpr unsigned char kLeafIndexPage = 0x0A;
constexpr std::size_t kFileHeader = 100;
// No stored row is longer (SQLite's largest text or blob).
constexpr std::uint64_t kLongestPayload = 1000000000;

// Each byte is widened to unsigned before its shift: as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t Big32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint16_t Big16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Reads a variable-length integer from `bytes` at `at`, not past `end`;
// false when it runs past the end.
bool ReadVarint(const unsigned char* bytes, std::size_t end, std::size_t& at, std::uint64_t& value) {
  value = 0;
  for (int i = 0; i < 9; ++i) {
    if (at >= end) return false;
    unsigned char b = bytes[at++];
    // The ninth byte gives all eight of its bits and has no continuation flag: 8 * 7 + 8 makes the
    // full 64.
    if (i == 8) {
      value = (value << 8) | b;
      return true;
    }
    // Seven bits a byte, the highest first, the top bit saying that more follow: 0x81 0x00 gives
    // (1 << 7) | 0 = 128.
    value = (value << 7) | (b & 0x7f);
    if ((b & 0x80) == 0) return true;
  }
  return true;
}

// The number of body bytes of a field of serial type `type`; false for the
// two types that are never used.
bool FieldSize(std::uint64_t type, std::uint64_t& size) {
  // Types 8 and 9 stand for the integers 0 and 1 themselves, so like null (type 0) they take no
  // body bytes.
  static constexpr std::uint64_t kIntegerSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
  if (type <= 9) {
    size = kIntegerSizes[type];
    return true;
  }
  if (type == 10 || type == 11) return false;
  // Even types are blobs and odd ones texts, and the division drops the difference: 18 and 19 both
  // mean 3 bytes, 12 and 13 an empty value.
  size = (type - 12) / 2;
  return true;
}

// Needs `size` of at least 1, since p[0] is read for the sign before the loop. Starting from all
// ones keeps a short negative number negative: the single byte 0xFE gives -2. With 8 bytes the
// starting value is shifted out entirely.
std::int64_t SignedBig(const unsigned char* p, std::size_t size) {
  std::uint64_t v = (p[0] & 0x80) ? ~std::uint64_t{0} : 0;
  for (std::size_t i = 0; i < size; ++i) v = (v << 8) | p[i];
  return static_cast<std::int64_t>(v);
}

std::string SystemWords(int err) {
  return err == EACCES || err == EPERM ? "the file cannot be read (access is not permitted)"
                                       : std::string("the file cannot be read (") + std::strerror(err) + ")";
}

// Whether a record whose first bytes are `start` can be `size` bytes long:
// false when its header lies within `start` and its fields need another
// size, or the header does not hold together.
bool HeaderAgrees(const std::string& start, std::uint64_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(start.data());
  std::size_t at = 0;
  std::uint64_t header_size = 0;
  if (!ReadVarint(bytes, start.size(), at, header_size)) return true;  // read on: the header goes on
  // The header's size counts its own varint, so it can't be less than the bytes just read.
  if (header_size < at || header_size > size) return false;
  // Some of the types lie beyond `start`, so nothing can be ruled out yet; DecodeRecord checks the
  // whole record once it is gathered.
  if (header_size > start.size()) return true;
  std::uint64_t body = 0;
  while (at < header_size) {
    std::uint64_t type = 0, field = 0;
    if (!ReadVarint(bytes, static_cast<std::size_t>(header_size), at, type) || !FieldSize(type, field)) return false;
    body += field;
    // Stopping here also keeps the sum from wrapping: `body` is at most `size` before each
    // addition, and one field is below 2^63.
    if (body > size) return false;
  }
  return header_size + body == size;
}

}  // namespace

// Works in two passes: the first checks every type and the total length, the second cuts out the
// fields without further bounds checks. `values` is filled only in the second, so it is empty
// whenever the result is false.
bool DecodeRecord(const std::string& payload, std::vector<RawValue>& values) {
  values.clear();
  const auto* bytes = reinterpret_cast<const unsigned char*>(payload.data());
  const std::size_t size = payload.size();
  std::size_t at = 0;
  std::uint64_t header_size = 0;
  if (!ReadVarint(bytes, size, at, header_size) || header_size < at || header_size > size) return false;
  std::vector<std::uint64_t> types;
  std::uint64_t body = 0;
  while (at < header_size) {
    std::uint64_t type = 0, field = 0;
    if (!ReadVarint(bytes, static_cast<std::size_t>(header_size), at, type) || !FieldSize(type, field)) {
      return false;
    }
    body += field;
    if (body > size) return false;
    types.push_back(type);
  }
  // The sizes must add up exactly. A header 03 01 13 (hexadecimal) names a 1-byte integer and a
  // 3-byte text, so the payload has to be 3 + 4 = 7 bytes long.
  if (header_size + body != size) return false;

  std::size_t pos = static_cast<std::size_t>(header_size);
  for (std::uint64_t type : types) {
    RawValue v;
    std::uint64_t field = 0;
    FieldSize(type, field);
    const unsigned char* p = bytes + pos;
    if (type == 0) {
      v.kind = RawValue::Kind::kNull;
    } else if (type <= 6) {
      v.kind = RawValue::Kind::kInteger;
      v.integer = SignedBig(p, static_cast<std::size_t>(field));
    } else if (type == 7) {
      v.kind = RawValue::Kind::kReal;
      // Over 8 bytes SignedBig leaves no trace of its sign fill, so this is the stored bit
      // pattern, which the copy below turns into a double unchanged.
      std::uint64_t bits = static_cast<std::uint64_t>(SignedBig(p, 8));
      std::memcpy(&v.real, &bits, sizeof v.real);
    } else if (type == 8 || type == 9) {
      v.kind = RawValue::Kind::kInteger;
      v.integer = type == 9 ? 1 : 0;
    } else {
      v.kind = type % 2 == 0 ? RawValue::Kind::kBlob : RawValue::Kind::kText;
      v.bytes.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(field));
    }
    pos += static_cast<std::size_t>(field);
    values.push_back(std::move(v));
  }
  return true;
}

PageFile::PageFile(const std::string& name) : name_(name) {
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw platform::ProgramError(name, SystemWords(errno));
  unsigned char header[kFileHeader];
  struct stat st;
  // The 16 bytes compared include the zero that ends the literal. A constructor that throws never
  // gets its destructor run, so the descriptor is closed by hand before each throw from here on.
  if (::fstat(fd_, &st) != 0 || ::pread(fd_, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header, "SQLite format 3", 16) != 0) {
    ::close(fd_);
    throw platform::ProgramError(name, "the file is not a database");
  }
  int page_size = Big16(header + 16);
  // 65536 does not fit the two-byte field and is stored as 1.
  if (page_size == 1) page_size = 65536;
  int reserved = header[20];
  // The size must be a power of two with at least 480 usable bytes: 512 with 32 reserved passes,
  // with 33 it does not. The unsigned subtractions in ReadLeaf, ReadIndexEntry and ReadPayload
  // rely on this minimum to stay above zero.
  if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0 ||
      page_size - reserved < 480) {
    ::close(fd_);
    throw platform::ProgramError(name, "the file's header is damaged beyond repair (no page size)");
  }
  page_size_ = page_size;
  usable_ = page_size - reserved;
  // Counted from the file's real length, so a cut-off last page is left out: 10000 bytes of
  // 4096-byte pages give 2. The cap lets page_count_ + 1, and the counter in ReadUnreachedLeaves,
  // stay within 32 bits.
  page_count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(
      static_cast<std::uint64_t>(st.st_size) / static_cast<std::uint64_t>(page_size), 0xFFFFFFFEu));
  std::uint32_t encoding = Big32(header + 56);
  // A value outside 1 to 3 is read as UTF-8; Rebuild uses the result as an index into its list of
  // encoding names.
  encoding_ = encoding >= 1 && encoding <= 3 ? static_cast<int>(encoding) : 1;
  user_version_ = Big32(header + 60);
  application_id_ = Big32(header + 68);
  auto_vacuum_ = Big32(header + 52) == 0 ? 0 : (Big32(header + 64) != 0 ? 2 : 1);
  first_free_ = Big32(header + 32);
  // One slot more than there are pages, so that page numbers, which start at 1, index it directly.
  reached_.assign(static_cast<std::size_t>(page_count_) + 1, false);
}

PageFile::~PageFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool PageFile::ReadPage(std::uint32_t number, std::vector<unsigned char>& page) const {
  if (number < 1 || number > page_count_) return false;
  page.resize(static_cast<std::size_t>(page_size_));
  off_t offset = static_cast<off_t>(number - 1) * page_size_;
  std::size_t done = 0;
  while (done < page.size()) {
    ssize_t n = ::pread(fd_, page.data() + done, page.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ends before the page does, as when it was shortened after being opened.
    // `page` may then be partly filled and must not be used.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

TableRead PageFile::ReadTable(std::uint32_t root) {
  TableRead out;
  Walk(root, Tree::kTable, true, out);
  return out;
}

TableRead PageFile::ReadIndex(std::uint32_t root) {
  TableRead out;
  Walk(root, Tree::kIndex, true, out);
  return out;
}

void PageFile::NoteIndex(std::uint32_t root) {
  TableRead ignored;
  Walk(root, Tree::kIndex, false, ignored);
}

// Keeps its own stack instead of recursing, so a deep or garbled tree cannot exhaust the call
// stack. With `read` false the pages are still loaded and marked, but no row or entry is decoded.
void PageFile::Walk(std::uint32_t root, Tree tree, bool read, TableRead& out) {
  const unsigned char inner = tree == Tree::kTable ? kInnerTablePage : kInnerIndexPage;
  const unsigned char leaf = tree == Tree::kTable ? kLeafTablePage : kLeafIndexPage;
  const std::size_t usable = static_cast<std::size_t>(usable_);
  // Pages still to read, the next on top: children are pushed right to
  // left so that the rows come in the table's order.
  std::vector<std::uint32_t> pending{root};
  std::vector<unsigned char> page;
  while (!pending.empty()) {
    std::uint32_t number = pending.back();
    pending.pop_back();
    // The range test comes first because it guards the index into reached_. The mark is what ends
    // a walk whose child pointers form a loop, and it keeps a page named by two parents from
    // giving its rows twice.
    if (number < 1 || number > page_count_ || reached_[number] || !ReadPage(number, page)) {
      ++out.pages_passed_over;
      continue;
    }
    // Marked before its kind is known, so a page passed over below is not taken up again by
    // ReadUnreachedLeaves.
    reached_[number] = true;
    // Page 1 has the file header in front of its page header, yet its cell offsets still count
    // from the start of the page.
    std::size_t header = number == 1 ? kFileHeader : 0;
    unsigned char kind = page[header];
    if (kind == leaf && tree == Tree::kTable) {
      if (read) ReadLeaf(page, header, out);
      continue;
    }
    const bool is_leaf = kind == leaf;
    std::size_t cells = Big16(&page[header + 3]);
    // An inner page's header is 4 bytes longer, for the number of its right-most child.
    std::size_t pointers = header + (is_leaf ? 8 : 12);
    if ((kind != inner && !is_leaf) || pointers + 2 * cells > usable) {
      ++out.pages_passed_over;
      continue;
    }
    if (is_leaf && !read) continue;
    if (!is_leaf) pending.push_back(Big32(&page[header + 8]));  // the right-most child
    // With cells A and B and right-most child R the pushes are R, B, A, so the pages are read A,
    // B, R. Entries on an inner index page are added at once, last cell first, so ReadIndex does
    // not give them in key order.
    for (std::size_t i = cells; i-- > 0;) {
      std::size_t cell = Big16(&page[pointers + 2 * i]);
      // A cell lies after the pointer array and needs 4 bytes for a child's number, or at least 1
      // on a leaf.
      if (cell < pointers + 2 * cells || cell + (is_leaf ? 1 : 4) > usable) {
        // The child this cell named is lost, or the entry it held.
        ++(is_leaf ? out.rows_passed_over : out.pages_passed_over);
        continue;
      }
      // A cell of an inner index page holds an entry after the child's
      // number, as a leaf's cell does.
      if (tree == Tree::kIndex && read) ReadIndexEntry(page, cell + (is_leaf ? 0 : 4), out);
      if (!is_leaf) pending.push_back(Big32(&page[cell]));
    }
  }
}

void PageFile::NoteFreePages() {
  std::vector<unsigned char> trunk;
  // A trunk page is a row of 4-byte numbers, the first two being the next trunk and the count of
  // leaves: 4096 usable bytes leave room for 1022. Clamping a garbled count to this keeps the loop
  // inside the page.
  const std::uint32_t most = static_cast<std::uint32_t>(usable_ / 4 - 2);
  // Ends at a next number of 0, one outside the file, or a page already marked, so a list that
  // loops back stops.
  for (std::uint32_t number = first_free_;
       number >= 1 && number <= page_count_ && !reached_[number] && ReadPage(number, trunk);
       number = Big32(trunk.data())) {
    reached_[number] = true;
    std::uint32_t leaves = std::min(Big32(trunk.data() + 4), most);
    for (std::uint32_t i = 0; i < leaves; ++i) {
      std::uint32_t free_page = Big32(trunk.data() + 8 + 4 * i);
      if (free_page >= 1 && free_page <= page_count_) reached_[free_page] = true;
    }
  }
}

TableRead PageFile::ReadUnreachedLeaves() {
  TableRead out;
  std::vector<unsigned char> page;
  for (std::uint32_t number = 2; number <= page_count_; ++number) {
    // Overflow pages are not marked by the walks and come to this test too. They begin with the
    // next page's number, whose top byte is 0x0D only from page 218103808 on.
    if (reached_[number] || !ReadPage(number, page) || page[0] != kLeafTablePage) continue;
    reached_[number] = true;
    ReadLeaf(page, 0, out);
  }
  return out;
}

void PageFile::ReadLeaf(const std::vector<unsigned char>& page, std::size_t header, TableRead& out) const {
  const std::size_t usable = static_cast<std::size_t>(usable_);
  std::size_t cells = Big16(&page[header + 3]);
  std::size_t pointers = header + 8;
  if (pointers + 2 * cells > usable) {
    ++out.pages_passed_over;
    return;
  }
  std::string payload;
  for (std::size_t i = 0; i < cells; ++i) {
    std::size_t at = Big16(&page[pointers + 2 * i]);
    std::uint64_t size = 0, rowid = 0;
    RawRow row;
    // The order matters: each ReadVarint moves `at` on, past the size and then the row id, so that
    // ReadPayload starts at the record itself.
    if (at < pointers + 2 * cells || at >= usable || !ReadVarint(page.data(), usable, at, size) ||
        !ReadVarint(page.data(), usable, at, rowid) || size > kLongestPayload ||
        !ReadPayload(page, at, size, usable - 35, payload) || !DecodeRecord(payload, row.values)) {
      ++out.rows_passed_over;
      continue;
    }
    row.rowid = static_cast<std::int64_t>(rowid);
    out.rows.push_back(std::move(row));
  }
}

void PageFile::ReadIndexEntry(const std::vector<unsigned char>& page, std::size_t at, TableRead& out) const {
  const std::size_t usable = static_cast<std::size_t>(usable_);
  std::uint64_t size = 0;
  std::string payload;
  RawRow entry;
  // An index cell keeps less on its page than a table leaf does: with 4096 usable bytes at most
  // 1002, against 4061. The last field must be an integer because the row id is taken from it.
  if (!ReadVarint(page.data(), usable, at, size) || size > kLongestPayload ||
      !ReadPayload(page, at, size, (usable - 12) * 64 / 255 - 23, payload) || !DecodeRecord(payload, entry.values) ||
      entry.values.empty() || entry.values.back().kind != RawValue::Kind::kInteger) {
    ++out.rows_passed_over;
    return;
  }
  entry.rowid = entry.values.back().integer;
  out.rows.push_back(std::move(entry));
}

bool PageFile::ReadPayload(const std::vector<unsigned char>& page, std::size_t at, std::uint64_t size,
                           std::uint64_t most_local, std::string& payload) const {
  const std::uint64_t usable = static_cast<std::uint64_t>(usable_);
  const std::uint64_t least_local = (usable - 12) * 32 / 255 - 23;
  std::uint64_t local = size;
  if (size > most_local) {
    // The part kept on the page is chosen so that the overflow pages come out full. With 4096
    // usable bytes, a 5000-byte row keeps 489 + 4511 % 4092 = 908, leaving exactly one page of
    // 4092. For 4100 bytes the sum is 4100, over the limit of 4061, so 489 stay.
    std::uint64_t k = least_local + (size - least_local) % (usable - 4);
    local = k <= most_local ? k : least_local;
  }
  bool overflows = local < size;
  if (at + local + (overflows ? 4 : 0) > usable) return false;
  payload.assign(reinterpret_cast<const char*>(page.data() + at), static_cast<std::size_t>(local));
  if (!overflows) return true;
  // A garbled cell can claim a long chain through pages of other rows;
  // the record's header, on the leaf, says the size its fields need, so
  // such a cell is known before its chain is read.
  if (!HeaderAgrees(payload, size)) return false;

  // The rest follows in a chain of overflow pages, each starting with the
  // number of the next.
  std::uint32_t next = Big32(&page[at + local]);
  std::uint64_t left = size - local;
  // Rounded up: with 4092 bytes to a page, 4092 left need 1 page and 4093 need 2. More pages than
  // the file has proves the size wrong before any is read.
  std::uint64_t chain = (left + usable - 5) / (usable - 4);  // pages the rest needs
  if (chain > page_count_) return false;
  std::vector<unsigned char> overflow;
  while (left > 0) {
    if (chain-- == 0 || !ReadPage(next, overflow)) return false;
    std::uint64_t part = std::min<std::uint64_t>(left, usable - 4);
    payload.append(reinterpret_cast<const char*>(overflow.data() + 4), static_cast<std::size_t>(part));
    left -= part;
    next = Big32(overflow.data());
  }
  return true;
}

}  // namespace pelm::engine
