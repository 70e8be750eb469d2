// Files in the current working directory as DOS names them: found without
// regard to letter case, and text files of byte lines ended by carriage
// return and line feed. Failures throw ProgramError naming the file.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/charset.h"

namespace pelm::platform {

// The name under which `name` exists in the current working directory,
// found without regard to letter case (an existing "names.mdb" answers
// "Names.MDB"); `name` itself when no such file exists. A name with a
// directory part is taken as it is.
std::string ResolveFileName(const std::string& name);

// Words for an operating-system error number met on a file ("the disk is
// full").
std::string FileErrorCause(int error);

// Whether the two names lead to one and the same file (links followed);
// false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// True when a file of that name (any letter case) exists.
bool FileExists(const std::string& name);
// Removes the file of that name (any letter case); false when there was none.
bool RemoveFile(const std::string& name);

// Copies the file `from` (any path) into the working directory as `name`,
// which must not exist yet. The copy is written under a passing name and
// takes `name` only when it is whole, so a failure or a kill midway never
// leaves a part of it under `name`. Throws ProgramError naming `name` (or
// `from`, when that cannot be read).
void CopyFileIn(const std::string& from, const std::string& name);

// A text file written line by line. The file is created, or emptied when
// it exists (kReplace), or written at its end (kAppend); kNew makes a new
// file and fails when any file or link of the name exists. What is written
// is either bytes as they are (kAsIs: PelmTmp.BAT, PelmErr.RPT) or record
// text, written in the character set of the files for other programs
// (kForOtherPrograms: Names.Prn, Names.Mrg; see charset.h).
class TextFileWriter {
 public:
  enum class Mode { kReplace, kAppend, kNew };
  enum class Text { kAsIs, kForOtherPrograms };
  // Throws ProgramError when the file cannot be made or, for
  // kForOtherPrograms, PELM_CHARSET names no known set. `file_charset` is
  // the settings file's charset, used where PELM_CHARSET is unset.
  explicit TextFileWriter(const std::string& name, Mode mode = Mode::kReplace, Text text = Text::kAsIs,
                          const std::string& file_charset = "");
  ~TextFileWriter();  // closes without reporting; call Close to hear of a failure
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  const std::string& name() const { return name_; }
  // The text, converted for kForOtherPrograms.
  void Write(std::string_view text);
  // The line and a carriage return and line feed.
  void WriteLine(std::string_view line);
  // Writes what is buffered and closes; throws when the data did not reach
  // the file (a full disk, say).
  void Close();

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<OutputEncoder> encoder_;  // for kForOtherPrograms
  std::string encoded_;                      // its last text
};

// A text file that takes the place of the file of its name only once it is
// complete: written under a work name beside it and renamed to its own name
// by Finish. The work file is made new (a file or link left under the work
// name by a run that stopped goes first), so nothing is ever written
// through a link; the file of its own name - a symbolic link too, never
// what the link leads to - is replaced. A file that is not finished is
// removed, and the one it was to replace stays. Failures name the file
// being made, not the work file.
class ReplacingFile {
 public:
  ReplacingFile(std::string name, std::string work_name,
                TextFileWriter::Text text = TextFileWriter::Text::kAsIs, const std::string& file_charset = "");
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The line and a carriage return and line feed.
  void WriteLine(std::string_view line);
  // Writes what is buffered and puts the file in its place; throws when it
  // cannot.
  void Finish();

 private:
  std::string name_;
  std::string work_;
  std::optional<TextFileWriter> writer_;
  bool finished_ = false;
};

// A text file read line by line.
class TextFileReader {
 public:
  explicit TextFileReader(const std::string& name);
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  const std::string& name() const { return name_; }
  // The next line without its line end (CR LF, LF or a lone CR); false at
  // the end of the file.
  bool ReadLine(std::string& line);
  // Up to `count` bytes from where the reader stands.
  std::string ReadBytes(std::size_t count);
  bool AtEnd();

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
};

}  // namespace pelm::platform
