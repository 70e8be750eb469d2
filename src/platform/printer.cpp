// The printer device: a file appended to, or a command fed on its standard
// input.
#include "platform/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/error.h"
#include "platform/files.h"

// Handed to posix_spawn as it stands, so the printer command runs with this program's own
// environment, PATH included.
extern char** environ;

namespace pelm::platform {
namespace {

// ENXIO is what opening a named pipe for writing without waiting gives when nobody reads it, hence
// the mention of a reader. Codes not listed fall back to the system's own text.
std::string Cause(int error) {
  switch (error) {
    case ENOENT: return "the file or its directory does not exist";
    case EACCES:
    case EPERM: return "access is not permitted";
    case EROFS: return "the disk is read-only";
    case ENOSPC:
    case EFBIG: return "the disk is full";
    case EISDIR: return "it is a directory";
    case EPIPE: return "the command stopped taking the job";
    case ENXIO:
    case ENODEV: return "no device or reader answers";
    default: return std::strerror(error);
  }
}

}  // namespace

PrintJob::PrintJob(const Settings& settings) {
  try {
    // Comes before any opening: a bad character set then leaves no new file behind and starts no
    // command.
    encoder_ = std::make_unique<OutputEncoder>(CharsetSetting(settings.charset));
  } catch (const ProgramError& e) {
    // Thrown anew under the printer's device name, since callers are promised that a job's
    // failures carry it.
    throw ProgramError(kPrinterDevice, e.what());
  }
  const std::string target = EnvironmentOr(kPrinterVariable, settings.printer);
  // "|lp -d x" runs "lp -d x"; only the bar is cut off. An empty target takes the stricter
  // OpenPort, while a named file goes through OpenFile, which follows links.
  if (!target.empty() && target[0] == '|') {
    OpenCommand(target.substr(1));
  } else if (target.empty()) {
    OpenPort(ResolveFileName(kPrinterFile));
  } else {
    OpenFile(target);
  }
}

// The cause Finish returns is dropped here, since a destructor must not throw. After Close or Fail
// there is nothing left to end, and Finish does nothing.
PrintJob::~PrintJob() { Finish(); }

void PrintJob::OpenFile(const std::string& name) {
  destination_ = "the file " + name;
  out_ = std::fopen(name.c_str(), "ab");
  if (out_ == nullptr) Fail(destination_ + " cannot be opened: " + Cause(errno));
}

void PrintJob::OpenPort(const std::string& name) {
  destination_ = "the file " + name;
  // Opened without waiting, so that a named pipe nobody reads cannot hang
  // the program; the job then writes in the ordinary way.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  // O_NOFOLLOW makes a symbolic link fail with ELOOP, which is how a link is told from other
  // failures. The second open leaves out O_CREAT, so a link to nothing gives ENOENT instead of a
  // new file at its far end.
  int fd = ::open(name.c_str(), kFlags | O_CREAT | O_NOFOLLOW, 0666);
  const bool link = fd < 0 && errno == ELOOP;
  if (link) fd = ::open(name.c_str(), kFlags);  // where the link leads; nothing is created
  if (fd < 0) {
    Fail(destination_ + " cannot be opened: " +
         (link && errno == ENOENT ? std::string("it is a link that leads nowhere") : Cause(errno)));
  }
  // The kind is taken from the open file itself, so that it is the one
  // written to.
  struct stat st;
  std::string wrong;
  if (::fstat(fd, &st) != 0) {
    wrong = Cause(errno);
  } else if (link && !S_ISCHR(st.st_mode)) {
    wrong = "it is a link to something other than a device";
  } else if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    wrong = "it is neither a file nor a device";
  }
  // Only the open had to be without waiting. Left set, the flag would make a slow device fail
  // writes with EAGAIN instead of holding them up.
  if (wrong.empty()) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  out_ = wrong.empty() ? ::fdopen(fd, "ab") : nullptr;
  if (out_ == nullptr) {
    // Read before close, which may change errno.
    if (wrong.empty()) wrong = Cause(errno);
    ::close(fd);
    Fail(destination_ + " cannot be opened: " + wrong);
  }
}

void PrintJob::OpenCommand(const std::string& command) {
  destination_ = "the command " + command;
  // Catches "|" alone as well as "|   ": for an empty string the search also gives npos.
  if (command.find_first_not_of(' ') == std::string::npos) Fail("no printer command is given after \"|\"");

  int fds[2];
  // Close-on-exec keeps the write end out of the command. If the command held a copy, it would
  // never see the end of its input, and Finish would wait for it for ever.
  if (::pipe2(fds, O_CLOEXEC) != 0) Fail("no pipe to the printer command: " + Cause(errno));

  // The child reads the job from the pipe; what it prints goes nowhere, and
  // it starts with the default handling of SIGPIPE (which this side ignores
  // while the job is open, to hear of a command that stops reading as a
  // write error instead of being killed by it) and of SIGXFSZ (which the
  // program ignores).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Must follow the opening of descriptor 1, since it copies whatever 1 is at that moment.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The signal mask is inherited too, so the command is given an empty one and starts with no
  // signal blocked.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string shell = "/bin/sh";
  std::string dash_c = "-c";
  std::string text = command;
  char* argv[] = {shell.data(), dash_c.data(), text.data(), nullptr};
  pid_t pid = -1;
  // Returns the error number itself instead of setting errno. It tells only whether the shell
  // started: a command the shell cannot find shows up in Finish, as exit status 127.
  const int spawned = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[0]);
  if (spawned != 0) {
    ::close(fds[1]);
    Fail("the printer command cannot be started: " + Cause(spawned));
  }
  // Recorded before anything else can fail, so that Fail, through Finish, waits for the command
  // and leaves no zombie.
  child_ = pid;

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  pipe_signal_saved_ = ::sigaction(SIGPIPE, &ignore, &previous_pipe_action_) == 0;

  out_ = ::fdopen(fds[1], "wb");
  if (out_ == nullptr) {
    // Kept because close may change errno. The write end has to be closed before Fail: Finish
    // waits for the command, which may itself be waiting for the end of its input.
    const int error = errno;
    ::close(fds[1]);
    Fail("no pipe to the printer command: " + Cause(error));
  }
}

void PrintJob::Write(std::string_view text) {
  if (out_ == nullptr) Fail("the print job to " + destination_ + " is closed");
  // The result may lie in encoded_ or elsewhere, so it is used at once, before encoded_ changes
  // again.
  const std::string_view bytes = encoder_->Encode(text, encoded_);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
    Fail(destination_ + " cannot be written: " + Cause(errno));
}

void PrintJob::WriteLine(std::string_view line) {
  if (out_ == nullptr) Fail("the print job to " + destination_ + " is closed");
  // One write for the line and its end.
  const std::string_view bytes = encoder_->Encode(line, encoded_);
  // The line end is appended to encoded_, so the text has to be there first; otherwise "\r\n"
  // would follow whatever the buffer held before. From here on `bytes` is not used, as appending
  // may move the buffer.
  if (bytes.data() != encoded_.data()) encoded_.assign(bytes);
  encoded_ += "\r\n";
  if (std::fwrite(encoded_.data(), 1, encoded_.size(), out_) != encoded_.size())
    Fail(destination_ + " cannot be written: " + Cause(errno));
}

void PrintJob::FormFeed() { Write(std::string_view(&kFormFeed, 1)); }

void PrintJob::Close() {
  const bool open = out_ != nullptr || child_ > 0;
  // Clears the stream and the child even when it reports a failure, so a second Close gets an
  // empty text and throws nothing.
  const std::string failure = Finish();
  if (open && !failure.empty()) throw ProgramError(kPrinterDevice, failure);
}

// Finish runs before the throw because a constructor that throws gets no destructor call: the
// stream, the command and the SIGPIPE setting would be left as they were. Its own result is
// dropped, so the first cause is the one told.
void PrintJob::Fail(const std::string& cause) {
  Finish();
  throw ProgramError(kPrinterDevice, cause);
}

// The order matters: closing the stream gives the command its end of input, only then can waiting
// for it end, and SIGPIPE is put back last because the flush may still write to a command that has
// gone.
std::string PrintJob::Finish() {
  std::string failure;
  if (out_ != nullptr) {
    const bool flushed = std::fflush(out_) == 0;
    const int error = errno;
    const bool closed = std::fclose(out_) == 0;
    out_ = nullptr;
    // If the flush failed, its saved error is told, since fclose may have changed errno; otherwise
    // errno is still that of fclose.
    if (!flushed || !closed) failure = destination_ + " cannot be written: " + Cause(flushed ? errno : error);
  }
  if (child_ > 0) {
    int status = 0;
    pid_t waited;
    do {
      waited = ::waitpid(child_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    child_ = -1;
    // A write error is kept over the command's status, but the command is waited for either way.
    // With "|lp" and exit status 3 the text is "the command lp ended with status 3".
    if (failure.empty()) {
      if (waited < 0) {
        failure = destination_ + " was lost: " + Cause(errno);
      } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        failure = destination_ + " ended with status " + std::to_string(WEXITSTATUS(status));
      } else if (WIFSIGNALED(status)) {
        failure = destination_ + " was ended by signal " + std::to_string(WTERMSIG(status));
      }
    }
  }
  if (pipe_signal_saved_) {
    ::sigaction(SIGPIPE, &previous_pipe_action_, nullptr);
    pipe_signal_saved_ = false;
  }
  return failure;
}

}  // namespace pelm::platform
