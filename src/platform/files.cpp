/*
 * Finds, reads, writes, copies and replaces files by name, and reports failures as ProgramError
 * with the cause in words. Reading, removing and appending go through ResolveFileName, while files
 * that must be new are created under the exact name given. ReplacingFile drives a TextFileWriter
 * on a work file and renames it at the end, and CopyFileIn likewise fills a passing file first.
 * Writers buffer, so a failed write may show only at Close or Finish.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/ascii.h"
#include "platform/error.h"

namespace pelm::platform {
namespace {

std::string Cause(int error) {
  switch (error) {
    case ENOENT: return "the file does not exist";
    case EACCES:
    case EPERM: return "access to the file is not permitted";
    case EROFS: return "the disk is read-only";
    case ENOSPC:
    case EFBIG: return "the disk is full";
    case EISDIR: return "it is a directory";
    default: return std::strerror(error);
  }
}

}  // namespace

std::string FileErrorCause(int error) { return Cause(error); }

// An exact match wins without a scan. A name that matches nothing comes back unchanged, so the
// caller's own system call then creates the file or reports it missing.
std::string ResolveFileName(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  struct stat st;
  if (::stat(name.c_str(), &st) == 0) return name;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return name;
  // readdir promises no order, so all matches are collected and the smallest by byte value is
  // taken: "NAMES.MDB" before "Names.MDB", as "A" is 65 and "a" is 97.
  std::vector<std::string> matches;
  while (dirent* entry = ::readdir(dir)) {
    if (EqualIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (matches.empty()) return name;
  // Two names that differ only in case: take the same one every time.
  return *std::min_element(matches.begin(), matches.end());
}

// Device and inode together identify a file. The names are taken as given, without the search for
// letter case.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool FileExists(const std::string& name) {
  struct stat st;
  return ::stat(ResolveFileName(name).c_str(), &st) == 0;
}

bool RemoveFile(const std::string& name) {
  const std::string resolved = ResolveFileName(name);
  if (std::remove(resolved.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  throw ProgramError(name, "cannot be deleted: " + Cause(errno));
}

void CopyFileIn(const std::string& from, const std::string& name) {
  std::string bytes;
  {
    // The whole source is read before anything is created, so a failure here names `from` and
    // leaves nothing behind. A 150000-byte file comes as 65536, 65536 and 18928 bytes, then an
    // empty part that ends the loop.
    TextFileReader source(from);
    for (std::string part; !(part = source.ReadBytes(1 << 16)).empty();) bytes += part;
  }
  // The dot goes before the whole name, so `name` must have no directory part.
  const std::string passing = "." + name + "." + std::to_string(::getpid());
  int fd = ::open(passing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw ProgramError(name, "cannot be written: " + Cause(errno));
  int error = 0;
  // write may take only part of the bytes, and an interrupted call is tried again. The first error
  // is kept and skips the later steps, except the close.
  for (std::size_t done = 0; done < bytes.size() && error == 0;) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      error = errno;
    }
  }
  // The data must be on the disk before the rename, or a crash could leave `name` on an incomplete
  // file.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(passing.c_str(), name.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(passing.c_str());
    throw ProgramError(name, "cannot be written: " + Cause(error));
  }
}

TextFileWriter::TextFileWriter(const std::string& name, Mode mode, Text text, const std::string& file_charset)
    : name_(name) {
  // This comes before the file is opened, so an unknown character set throws without creating or
  // emptying anything.
  if (text == Text::kForOtherPrograms) encoder_ = std::make_unique<OutputEncoder>(CharsetSetting(file_charset));
  if (mode == Mode::kNew) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    file_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      const int error = errno;
      if (fd >= 0) ::close(fd);
      throw ProgramError(name, "cannot be written: " + Cause(error));
    }
    return;
  }
  file_ = std::fopen(ResolveFileName(name).c_str(), mode == Mode::kAppend ? "ab" : "wb");
  if (file_ == nullptr) throw ProgramError(name, "cannot be written: " + Cause(errno));
}

TextFileWriter::~TextFileWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void TextFileWriter::Write(std::string_view text) {
  if (file_ == nullptr) throw ProgramError(name_, "the file is closed");
  const std::string_view bytes = encoder_ ? encoder_->Encode(text, encoded_) : text;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    throw ProgramError(name_, "cannot be written: " + Cause(errno));
}

void TextFileWriter::WriteLine(std::string_view line) {
  Write(line);
  Write("\r\n");
}

void TextFileWriter::Close() {
  if (file_ == nullptr) return;
  // The flush's errno is saved because fclose can change it. The pointer is cleared even on
  // failure, since the stream is gone after fclose and the destructor must not close it again.
  const bool flushed = std::fflush(file_) == 0;
  const int error = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed) throw ProgramError(name_, "cannot be written: " + Cause(flushed ? errno : error));
}

ReplacingFile::ReplacingFile(std::string name, std::string work_name, TextFileWriter::Text text,
                             const std::string& file_charset)
    : name_(std::move(name)), work_(std::move(work_name)) {
  const std::string left = ResolveFileName(work_);
  struct stat st;
  // lstat sees a link itself, so a dangling one is found too.
  if (::lstat(left.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(left.c_str());
  try {
    writer_.emplace(work_, TextFileWriter::Mode::kNew, text, file_charset);
  } catch (const ProgramError& e) {
    throw ProgramError(name_, e.cause());
  }
}

ReplacingFile::~ReplacingFile() {
  // A failed Finish also leads to the removal, because finished_ is set only after the rename has
  // succeeded.
  if (finished_ || !writer_) return;
  writer_.reset();
  ::unlink(work_.c_str());
}

void ReplacingFile::WriteLine(std::string_view line) {
  try {
    writer_->WriteLine(line);
  } catch (const ProgramError& e) {
    throw ProgramError(name_, e.cause());
  }
}

void ReplacingFile::Finish() {
  try {
    // Closing first means that a failure to write the buffered bytes is met while the old file is
    // still in place.
    writer_->Close();
  } catch (const ProgramError& e) {
    throw ProgramError(name_, e.cause());
  }
  // rename never follows a link: a link of the name is itself replaced.
  if (::rename(work_.c_str(), ResolveFileName(name_).c_str()) != 0) {
    throw ProgramError(name_, "cannot be written: " + Cause(errno));
  }
  finished_ = true;
}

TextFileReader::TextFileReader(const std::string& name) : name_(name) {
  file_ = std::fopen(ResolveFileName(name).c_str(), "rb");
  if (file_ == nullptr) throw ProgramError(name, "cannot be read: " + Cause(errno));
}

TextFileReader::~TextFileReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool TextFileReader::ReadLine(std::string& line) {
  line.clear();
  int c = std::fgetc(file_);
  // A read that fails (a directory opened as a file, an input/output
  // error) also ends in EOF: it is a failure, not the end of the file.
  if (c == EOF) {
    if (std::ferror(file_)) throw ProgramError(name_, "cannot be read: " + Cause(errno));
    return false;
  }
  for (; c != EOF; c = std::fgetc(file_)) {
    if (c == '\n') break;
    if (c == '\r') {
      // A CR may end a line by itself, so the byte after it is put back unless it is LF: "a\rb"
      // gives "a", then "b".
      int next = std::fgetc(file_);
      if (next != '\n' && next != EOF) std::ungetc(next, file_);
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  if (std::ferror(file_)) throw ProgramError(name_, "cannot be read: " + Cause(errno));
  // A last line without a line end still counts, and an empty line returns true with `line` empty.
  return true;
}

std::string TextFileReader::ReadBytes(std::size_t count) {
  std::string bytes(count, '\0');
  bytes.resize(std::fread(bytes.data(), 1, count, file_));
  if (std::ferror(file_)) throw ProgramError(name_, "cannot be read: " + Cause(errno));
  return bytes;
}

bool TextFileReader::AtEnd() {
  int c = std::fgetc(file_);
  if (c == EOF) {
    if (std::ferror(file_)) throw ProgramError(name_, "cannot be read: " + Cause(errno));
    return true;
  }
  std::ungetc(c, file_);
  return false;
}

}  // namespace pelm::platform
