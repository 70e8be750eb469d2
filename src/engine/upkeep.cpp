// Repair and packing of an engine file: the integrity check, the rebuild,
// VACUUM INTO, the backup, and the replacement of the file in one step.
#include "engine/upkeep.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/file_format.h"
#include "engine/page_reader.h"
#include "engine/rebuild.h"
#include "engine/schema_check.h"
#include "engine/upkeep_file.h"
#include "platform/error.h"
#include "platform/files.h"

namespace pelm::engine {
namespace {

using namespace upkeep;
using platform::ProgramError;

// Gives the file's present version the name `backup` as well (a second
// link to it, or a copy where the file system has no links); an older file
// of that name goes first.
void KeepAsBackup(const std::string& name, const std::string& backup) {
  if (::unlink(backup.c_str()) != 0 && errno != ENOENT) {
    throw ProgramError(backup, std::string("the old backup cannot be replaced (") + std::strerror(errno) + ")");
  }
  if (::link(name.c_str(), backup.c_str()) == 0) return;
  try {
    CopyFile(name, backup);
  } catch (const ProgramError& e) {
    throw ProgramError(backup, "the backup " + e.cause());
  }
}

// Brings the new version of a file of the earlier text format to the
// present one (file_format.h); true when texts were converted.
bool ConvertNewVersion(const Connection& c, const std::string& name) {
  bool converted = false;
  const int rc = ConvertToTextFormat(c.db(), name, {}, converted);
  if (rc != SQLITE_OK) c.Fail(rc);
  return converted;
}

constexpr const char* kConvertedNote = "; its texts were converted to UTF-8";

long long SizeOf(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// A file that another SQLite program left in write-ahead log mode keeps
// records in its log, where the page reader does not look: the log is
// played into the file and the file set back to the rollback journal
// first. A damaged file whose log cannot be played back is left as it was.
void SetRollbackJournal(const std::string& name) {
  Connection c(name);
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(c.db(), "PRAGMA journal_mode=DELETE", -1, &stmt, nullptr);
  Statement owned(stmt);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const unsigned char* mode = sqlite3_column_text(stmt, 0);
    if (mode != nullptr && std::strcmp(reinterpret_cast<const char*>(mode), "delete") == 0) return;
  } else if ((rc & 0xff) != SQLITE_CORRUPT && (rc & 0xff) != SQLITE_NOTADB) {
    c.Fail(rc);
  } else if (SizeOf(name + "-wal") == 0) {
    return;  // damage, and no log: the rebuild reads all there is
  }
  throw ProgramError(name, "the file's write-ahead log cannot be played back; the file is left as it was");
}

// Whether the schema of a sound file holds objects the engine does not
// make, or that do not belong in it.
bool HoldsForeignObjects(const std::string& name, const KnownFile& known) {
  Connection c(name);
  std::vector<std::string> foreign;
  if (int rc = FindForeignObjects(c.db(), foreign, known); rc != SQLITE_OK) c.Fail(rc);
  return !foreign.empty();
}

}  // namespace

std::string BackupName(const std::string& name) {
  std::size_t slash = name.rfind('/');
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot <= start) return name + ".bak";
  return name.substr(0, dot) + ".bak";
}

Repair RepairFile(const std::string& given, const RepairSetup& setup) {
  const std::string name = platform::ResolveFileName(given);
  RemoveLeftovers(name, "repair");
  struct stat st = CheckFile(name);
  SetRollbackJournal(name);
  // Opening through SQLite also plays back the journal of a run that was
  // cut short, which is the proper repair of that state.
  const bool damaged = CheckFileHealth(name, "integrity_check") != Health::kSound;
  const KnownFile known = Know(setup.catalogue, name);
  if (!damaged && !HoldsForeignObjects(name, known)) return Repair{name, false, true, name + ": sound; left as it is"};

  PageFile pages(name);
  NewVersion fresh(name, "repair");
  Tally tally;
  tally.damaged = damaged;
  const std::string installed =
      known.file != nullptr && setup.installed_copy ? setup.installed_copy(known.file->name) : "";
  bool converted = false;
  {
    Connection out(fresh.path(), false, name);
    Rebuild(out, pages, name, known, installed, tally);
    if (pages.user_version() == 0) converted = ConvertNewVersion(out, name);
  }
  // The file as it was stays beside the rebuilt one, never to be packed
  // or overwritten: what the rebuild could not read is still in it.
  const std::string kept = KeepBeside(name, damaged ? ".damaged" : ".foreign");
  try {
    fresh.Replace(name, st.st_mode);
  } catch (const ProgramError&) {
    ::unlink(kept.c_str());  // the file keeps its place, and is the one copy
    throw;
  }
  return Repair{name, true, tally.Whole(), RepairSummary(name, tally, kept) + (converted ? kConvertedNote : "")};
}

std::string PackFile(const std::string& given) {
  const std::string name = platform::ResolveFileName(given);
  RemoveLeftovers(name, "pack");
  struct stat st = CheckFile(name);
  const std::string backup = platform::ResolveFileName(BackupName(name));
  if (Upper(backup) == Upper(name)) throw ProgramError(name, "the file already has its backup's name");

  NewVersion packed(name, "pack");
  int format = 0;
  {
    Connection c(name);
    if (CheckHealth(c, "quick_check") != Health::kSound) {
      throw ProgramError(name, "the file is damaged and is not packed (repair it first)");
    }
    int rc = SQLITE_OK;
    format = FileFormat(c.db(), rc);
    if (format < 0) c.Fail(rc);
    Statement vacuum = c.Prepare("VACUUM INTO ?1");
    sqlite3_bind_text(vacuum.get(), 1, packed.path().c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(vacuum.get());
    if (rc != SQLITE_DONE) c.Fail(rc);
  }
  // A file of the earlier text format is packed in the present one: the
  // copy is converted (and packed again).
  bool converted = false;
  if (format == 0) {
    Connection copy(packed.path(), false, name);
    converted = ConvertNewVersion(copy, name);
  }
  const long long before = SizeOf(name);
  KeepAsBackup(name, backup);
  try {
    packed.Replace(name, st.st_mode);
  } catch (const ProgramError&) {
    // The file keeps its previous version; its backup is then no backup.
    ::unlink(backup.c_str());
    throw;
  }
  return name + ": packed from " + Count(before) + " to " + Count(SizeOf(name)) +
         " bytes; the previous version is " + backup + (converted ? kConvertedNote : "");
}

}  // namespace pelm::engine
