// The run folder taken, checked and cleared before the run writes in it.
#include "driver/run_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "check/deck_check.h"
#include "check/deck_warnings.h"
#include "check/output_obstacles.h"
#include "recordio/run_error.h"
#include "state/run_files.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

// Guards the run folder in two stages. RunFolderLock::take opens the lock file, tries flock
// without waiting, and uses the device and inode comparison here to prove that the locked file
// still carries the name; the destructor repeats that test before it unlinks. ready_to_run checks
// the deck on a temporary state, and only after every check has passed removes the partial files
// of dead processes and prints the warnings. Failures in both stages go through refuse, which
// prints one line and returns false.
bool same_file(int fd, const char* name) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::lstat(name, &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// "PID START" of this process.
std::string holder_text() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char start[32];
  std::strftime(start, sizeof start, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::to_string(static_cast<long>(::getpid())) + " " + start + "\n";
}

// Who holds the lock, from its file. The holder writes its text right after taking the lock:
// an empty file is given a moment to fill.
std::string holder_of(int fd) {
  // Polls up to 20 times, 10 ms apart, so a silent holder costs about 0.2 s. The newline marks a
  // complete text.
  std::string text;
  for (int attempt = 0; attempt < 20; ++attempt) {
    char buf[128];
    // Reading at offset 0 gives each attempt the whole text again. An error or an empty file
    // leaves the text empty.
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    text.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    if (text.find('\n') != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::size_t end = text.find('\n');
  const std::size_t blank = text.find(' ');
  // Needs a blank before the newline: "4321 2026-12-30T16:30:02Z" becomes "process 4321, started
  // 2026-12-30T16:30:02Z".
  if (end == std::string::npos || blank == std::string::npos || blank > end)
    return "a process that has not said which";
  return "process " + printable(text.substr(0, blank)) + ", started " +
         printable(text.substr(blank + 1, end - blank - 1));
}

std::string open_failure(int err) {
  if (err == ELOOP)
    return std::string("cannot open ") + kLockName +
           ": it is a symbolic link, which is not followed";
  return std::string("cannot open ") + kLockName + ": " + std::strerror(err);
}

bool refuse(const std::string& why) {
  std::fprintf(stderr, "quelm: %s\n", why.c_str());
  return false;
}

// RESTAR3C.DAT.<pid>.<n>.partial (recordio's create_complete): the pid, or 0 when `name` is
// not such a name.
long partial_file_pid(std::string_view name) {
  const std::string stem = std::string(kRestartName) + ".";
  constexpr std::string_view kEnd = ".partial";
  if (!name.starts_with(stem) || !name.ends_with(kEnd)) return 0;
  const std::string_view middle = name.substr(stem.size(), name.size() - stem.size() - kEnd.size());
  const std::size_t dot = middle.find('.');
  // The first part must have one to nine digits, which keeps the pid within a 32-bit integer, and
  // something must follow the dot. "4321.2" gives 4321; a second dot fails the digit test below.
  if (dot == 0 || dot > 9 || dot == std::string_view::npos || dot + 1 == middle.size()) return 0;
  long pid = 0;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    if (i == dot) continue;
    if (middle[i] < '0' || middle[i] > '9') return 0;
    if (i < dot) pid = pid * 10 + (middle[i] - '0');
  }
  return pid;
}

// Signal 0 delivers nothing and only tests for existence; EPERM means the process exists under
// another user. The pid must be positive, since kill gives 0 and negative numbers a meaning for
// groups.
bool process_lives(long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

bool RunFolderLock::take(bool reading_only) {
  // A last holder removes the file when it ends: a lock taken on a file that no longer has the
  // name is nobody's lock, and the open is tried again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // No O_TRUNC here: the file may belong to a running holder, whose text holder_of still has to
    // read. O_CLOEXEC keeps an executed child from inheriting the descriptor and with it the lock.
    int fd = ::open(kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    const bool writable = fd >= 0;
    if (fd < 0 && reading_only && (errno == EACCES || errno == EROFS || errno == EPERM)) {
      fd = ::open(kLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) return true;  // a folder this process cannot write in
    }
    if (fd < 0) return refuse(open_failure(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Saved at once, because building the message and closing the file can change errno.
      const int err = errno;
      const std::string why =
          err == EWOULDBLOCK
              ? std::string("another run holds this folder (") + holder_of(fd) + ", " + kLockName +
                    "): wait for it to end, or run in another folder"
              : std::string("cannot lock ") + kLockName + ": " + std::strerror(err);
      ::close(fd);
      return refuse(why);
    }
    if (!same_file(fd, kLockName)) {
      ::close(fd);
      // The previous holder unlinked the file between the open and the lock; the next attempt
      // opens or creates the file that now has the name.
      continue;
    }
    if (writable) {
      const std::string text = holder_text();
      // Emptied first, so that a shorter text leaves no tail of the previous holder's.
      if (::ftruncate(fd, 0) != 0 ||
          ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        const int err = errno;
        ::close(fd);
        return refuse(std::string("cannot write ") + kLockName + ": " + std::strerror(err));
      }
    }
    // From here the object owns the descriptor, and the lock lasts until the destructor closes it.
    fd_ = fd;
    return true;
  }
  return refuse(std::string("cannot lock ") + kLockName + ": it keeps being removed");
}

// Unlinking before closing matters: once the lock is released, another process could take this
// same file, and a late unlink would remove the name from under it.
RunFolderLock::~RunFolderLock() {
  if (fd_ < 0) return;
  // Removed while still held, and only when the name is still this lock's file.
  if (same_file(fd_, kLockName)) ::unlink(kLockName);
  ::close(fd_);
}

int remove_stale_partial_files() {
  int removed = 0;
  std::error_code ec;
  // With the error code, a folder that cannot be opened yields no entries instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    const long pid = partial_file_pid(name);
    if (pid <= 0 || pid == static_cast<long>(::getpid()) || process_lives(pid)) continue;
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a matching name is left alone. A failed
    // removal is just not counted.
    if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(name.c_str()) == 0)
      ++removed;
  }
  return removed;
}

bool ready_to_run() {
  std::vector<std::string> warnings;
  try {
    // This state lives only inside the try block; the warnings are declared outside it because
    // they are printed later.
    auto state = std::make_unique<Domain>();
    CheckedDeck deck;
    check_deck(*state, deck);
    if (const std::string why = first_output_obstacle(*state, deck); !why.empty())
      throw RunError(why);
    warnings = deck_warnings(*state, deck);
  } catch (const RunError& e) {
    return refuse(e.what());
  } catch (const std::exception& e) {
    return refuse("internal error: " + printable(e.what()));
  }
  remove_stale_partial_files();
  for (const std::string& w : warnings) std::fprintf(stderr, "quelm: warning: %s\n", w.c_str());
  return true;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
