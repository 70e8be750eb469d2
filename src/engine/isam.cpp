// The engine's channels and files: which table each channel has open, one
// SQLite connection per file shared by the channels on it, and the commits.
#include "engine/isam.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <exception>
#include <map>
#include <utility>

#include "engine/db_file.h"
#include "engine/file_format.h"
#include "engine/table.h"
#include "platform/error.h"
#include "platform/files.h"

namespace pelm::engine {

namespace {

// The absolute name of a file, so that one file opened on two channels, or
// after a change of directory, is told apart from another.
std::string AbsoluteName(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return name;
  return std::string(buffer) + "/" + name;
}

}  // namespace

struct Isam::Impl {
  struct OpenFile {
    std::unique_ptr<DbFile> file;
    int channels = 0;
  };

  std::map<std::string, OpenFile> files;  // by absolute name
  std::map<int, std::unique_ptr<Table>> channels;
  std::chrono::steady_clock::time_point last_commit = std::chrono::steady_clock::now();
  ConversionProgress progress;
  const Catalogue* catalogue = nullptr;
  Waits waits;
  DbFile* snapshot = nullptr;  // the file a ReadSnapshot reads now
  std::function<void()> before_commit;  // a test's (SetCommitHookForTesting)

  // A reader lets go of its file between two reads (isam.h), except
  // inside a snapshot.
  void LetGo(DbFile& file) {
    if (file.read_only() && &file != snapshot) file.Commit();
  }

  // Opens the file read on `open` again, from its name, with every channel
  // on it as it was opened and in the index it had. When that fails, the
  // channels and the file are closed.
  void Reopen(OpenFile& open) {
    struct Held {
      int channel;
      std::string table;
      Layout layout;
      std::string index;
    };
    std::vector<Held> held;
    for (const auto& [channel, table] : channels) {
      if (&table->file() == open.file.get()) held.push_back({channel, table->name(), table->layout(), table->IndexName()});
    }
    for (const Held& h : held) channels.erase(h.channel);  // their statements go before the connection
    const std::string name = open.file->name();
    open.file.reset();
    try {
      open.file = std::make_unique<DbFile>(name, OpenMode::kReadOnly, progress, catalogue, &waits);
      for (const Held& h : held) {
        auto table = std::make_unique<Table>(*open.file, h.table, h.layout, false);
        if (!h.index.empty()) table->SetIndex(h.index);
        channels[h.channel] = std::move(table);
      }
      open.file->Commit();
    } catch (const platform::ProgramError&) {
      for (const Held& h : held) channels.erase(h.channel);
      for (auto it = files.begin(); it != files.end(); ++it) {
        if (&it->second == &open) {
          files.erase(it);
          break;
        }
      }
      throw;
    }
  }

  Table& At(int channel) const {
    auto it = channels.find(channel);
    if (it == channels.end()) {
      throw platform::ProgramError("channel " + std::to_string(channel), "no table is open on it");
    }
    return *it->second;
  }

  // Ends the file's use by one channel, committing its transaction; the
  // last channel closes the file.
  void Release(DbFile& file) {
    for (auto it = files.begin(); it != files.end(); ++it) {
      if (it->second.file.get() != &file) continue;
      if (--it->second.channels > 0) {
        file.Commit();
      } else {
        std::unique_ptr<DbFile> closing = std::move(it->second.file);
        files.erase(it);
        closing->Commit();
      }
      return;
    }
  }
};

Isam::Isam() : impl_(std::make_unique<Impl>()) {}

Isam::~Isam() {
  // A failure here has nowhere to go: the file keeps what its last commit
  // wrote, which is all the rollback journal ever promises.
  try {
    CloseAll();
  } catch (const platform::ProgramError&) {
  }
}

void Isam::OpenTable(int channel, const std::string& file, const std::string& table,
                     const Layout& layout, OpenMode mode) {
  OpenTableWhere(channel, file, table, layout, mode, false);
}

bool Isam::OpenTableIfPresent(int channel, const std::string& file, const std::string& table,
                              const Layout& layout) {
  return OpenTableWhere(channel, file, table, layout, OpenMode::kReadOnly, true);
}

bool Isam::OpenTableWhere(int channel, const std::string& file, const std::string& table, const Layout& layout,
                          OpenMode mode, bool only_if_present) {
  if (impl_->channels.count(channel) != 0) {
    throw platform::ProgramError("channel " + std::to_string(channel), "a table is open on it already");
  }
  std::string name = platform::ResolveFileName(file);
  std::string key = AbsoluteName(name);
  auto found = impl_->files.find(key);
  if (found == impl_->files.end()) {
    auto opened = std::make_unique<DbFile>(name, mode, impl_->progress, impl_->catalogue, &impl_->waits);
    found = impl_->files.emplace(key, Impl::OpenFile{std::move(opened), 0}).first;
  } else if (found->second.file->read_only() != (mode == OpenMode::kReadOnly)) {
    found->second.file->Fail(found->second.file->read_only() ? "the file is open for reading only"
                                                             : "the file is open for writing");
  }
  Impl::OpenFile& open = found->second;
  ++open.channels;
  try {
    if (only_if_present) {
      open.file->Begin();
      if (!open.file->HasTable(table)) {
        impl_->Release(*open.file);
        return false;
      }
    }
    impl_->channels[channel] =
        std::make_unique<Table>(*open.file, table, layout, mode == OpenMode::kCreate);
    impl_->LetGo(*open.file);
  } catch (const platform::ProgramError&) {
    impl_->channels.erase(channel);
    try {
      impl_->Release(*open.file);
    } catch (const platform::ProgramError&) {
      // The failure that ended the opening is the one to report.
    }
    throw;
  }
  return true;
}

bool Isam::IsOpen(int channel) const { return impl_->channels.count(channel) != 0; }

bool Isam::FileHasTable(int channel, const std::string& table) const {
  DbFile& file = impl_->At(channel).file();
  file.Begin();
  const bool has = file.HasTable(table);
  impl_->LetGo(file);
  return has;
}

std::string Isam::ChangeStamp(int channel, std::uint32_t later) const {
  return impl_->At(channel).file().ChangeStamp(later);
}

bool Isam::HasIndex(int channel, const std::string& index) const {
  return impl_->At(channel).HasIndex(index);
}

void Isam::CreateIndex(int channel, const std::string& index, const std::vector<std::string>& columns) {
  impl_->At(channel).CreateIndex(index, columns);
}

void Isam::SetIndex(int channel, const std::string& index) { impl_->At(channel).SetIndex(index); }

std::string Isam::GetIndex(int channel) const { return impl_->At(channel).IndexName(); }

void Isam::SeekEqual(int channel, const std::vector<Value>& key) { impl_->At(channel).SeekEqual(key); }

void Isam::SeekGreaterOrEqual(int channel, const std::vector<Value>& key) {
  impl_->At(channel).SeekGreaterOrEqual(key);
}

void Isam::MoveFirst(int channel) { impl_->At(channel).MoveFirst(); }
void Isam::MoveLast(int channel) { impl_->At(channel).MoveLast(); }
void Isam::MoveNext(int channel) { impl_->At(channel).MoveNext(); }
void Isam::MovePrevious(int channel) { impl_->At(channel).MovePrevious(); }
bool Isam::AtEnd(int channel) const { return impl_->At(channel).AtEnd(); }
bool Isam::AtBeginning(int channel) const { return impl_->At(channel).AtBeginning(); }

void Isam::Retrieve(int channel, Record& out) { impl_->At(channel).Retrieve(out); }
void Isam::RetrieveStored(int channel, Record& out) { impl_->At(channel).Retrieve(out, true); }

void Isam::Search(int channel, const std::vector<int>& fields, const TextTest& accept, const TakeRecord& take) {
  impl_->At(channel).Search(fields, accept, take);
}
void Isam::Walk(int channel, const std::vector<Join>& joins, bool fields, const TakeWalked& take) {
  Table& walked = impl_->At(channel);
  std::vector<const Table*> tables;
  for (const Join& join : joins) {
    const Table& joined = impl_->At(join.channel);
    if (&joined.file() != &walked.file()) walked.file().Fail("a walk joins tables of its own file only");
    tables.push_back(&joined);
  }
  walked.Walk(tables, joins, fields, take);
}
void Isam::Insert(int channel, const Record& record) { impl_->At(channel).Insert(record); }
void Isam::Update(int channel, const Record& record) { impl_->At(channel).Update(record); }
void Isam::Delete(int channel) { impl_->At(channel).Delete(); }
std::int64_t Isam::DeleteRange(int channel, const Value& first, const Value& last, const std::string& column,
                               const std::vector<Value>& kept) {
  return impl_->At(channel).DeleteRange(first, last, column, kept);
}
std::int64_t Isam::RecordCount(int channel) { return impl_->At(channel).RecordCount(); }

RecordId Isam::CurrentRecordId(int channel) const { return impl_->At(channel).CurrentRecordId(); }
void Isam::MoveToRecord(int channel, RecordId id) { impl_->At(channel).MoveToRecord(id); }

void Isam::Close(int channel) {
  auto it = impl_->channels.find(channel);
  if (it == impl_->channels.end()) return;
  std::unique_ptr<Table> table = std::move(it->second);
  impl_->channels.erase(it);
  DbFile& file = table->file();
  table.reset();  // its statements go before the connection can close
  impl_->Release(file);
}

void Isam::CloseAll() {
  // Every file is closed even when one of them fails; the first failure is
  // reported once all are done.
  std::exception_ptr first;
  while (!impl_->channels.empty()) {
    try {
      Close(impl_->channels.begin()->first);
    } catch (const platform::ProgramError&) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void Isam::Commit() {
  if (impl_->before_commit) impl_->before_commit();
  std::exception_ptr first;
  for (auto& [name, open] : impl_->files) {
    try {
      open.file->Commit();
    } catch (const platform::ProgramError&) {
      if (!first) first = std::current_exception();
    }
  }
  impl_->last_commit = std::chrono::steady_clock::now();
  if (first) std::rethrow_exception(first);
}

void Isam::Abandon() noexcept {
  for (auto& [name, open] : impl_->files) open.file->Rollback();
  try {
    CloseAll();
  } catch (const platform::ProgramError&) {
    // Nothing is left to commit; a file that fails to close keeps its last commit.
  }
}

void Isam::ReadSnapshot(int channel, const std::function<void()>& read) {
  DbFile* file = &impl_->At(channel).file();
  if (impl_->snapshot != nullptr) file->Fail("a snapshot of a file is being read already");
  if (!file->read_only()) {
    read();
    return;
  }
  auto open = impl_->files.begin();
  while (open->second.file.get() != file) ++open;
  file->Commit();
  if (file->Replaced()) {
    impl_->Reopen(open->second);
    file = open->second.file.get();
  }
  for (int run = 0;; ++run) {
    impl_->snapshot = file;
    try {
      file->Begin();
      read();
    } catch (...) {
      // Whatever ends the read, the file is let go of.
      impl_->snapshot = nullptr;
      file->Rollback();
      throw;
    }
    impl_->snapshot = nullptr;
    file->Commit();
    if (!file->Replaced()) return;
    if (run == 1) file->Fail("the file was replaced twice while it was read; run the command again");
    impl_->Reopen(open->second);
    file = open->second.file.get();
  }
}

void Isam::SetWaitNote(WaitNote* note) { impl_->waits.note = note; }

void Isam::SetPatience(std::chrono::milliseconds patience) { impl_->waits.patience = patience; }

void Isam::SetConversionProgress(ConversionProgress progress) { impl_->progress = std::move(progress); }

void Isam::SetCatalogue(const Catalogue& catalogue) { impl_->catalogue = &catalogue; }

void Isam::CommitIfDue() {
  if (impl_->before_commit || std::chrono::steady_clock::now() - impl_->last_commit >= std::chrono::seconds(1)) {
    Commit();
  }
}

void Isam::SetCommitHookForTesting(std::function<void()> before_commit) {
  impl_->before_commit = std::move(before_commit);
}

int CompareKeyTexts(std::string_view a, std::string_view b) {
  std::string stored_a, stored_b;
  StoreText(a, static_cast<int>(a.size()), stored_a);
  StoreText(b, static_cast<int>(b.size()), stored_b);
  return CompareStoredTexts(stored_a, stored_b);
}

}  // namespace pelm::engine
