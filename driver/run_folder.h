// The run folder before the run writes in it: taken for one process at a time, the whole deck
// checked and every obstacle at the outputs found before any file is opened, and what killed
// runs left behind cleared away.
//
// The lock: `quelm.lock` in the run folder, locked with flock(LOCK_EX | LOCK_NB) for the life of
// the process and holding "PID START" (the process id and its start, UTC, as
// 2026-12-30T16:30:02Z). The kernel releases the lock of a process that dies, so a later run
// takes over the file a killed run left; a run that ends removes it. Another tool that means
// to keep runs out of a folder takes the same lock on the same file.
#pragma once

#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

class RunFolderLock {
 public:
  RunFolderLock() = default;
  ~RunFolderLock();
  RunFolderLock(const RunFolderLock&) = delete;
  RunFolderLock& operator=(const RunFolderLock&) = delete;

  // Takes the lock of the working directory, or says on standard error which process holds
  // it (or why the lock file cannot be used) and returns false. A process that only reads
  // (`reading_only`, the deck check) goes on without the lock in a folder it may not write.
  bool take(bool reading_only);

 private:
  int fd_ = -1;
};

// Before a run opens any file: the whole deck read and checked, then the folder searched for
// anything in the way of an output (see check/output_obstacles.h). On a refusal, says why on
// standard error and returns false, having touched nothing. Otherwise removes the partial
// restart decks of killed runs, prints the deck's warnings and returns true.
bool ready_to_run();

// Removes RESTAR3C.DAT.<pid>.<n>.partial, the restart deck being written by a run that was
// killed, from the working directory: regular files of that name only, of a process that no
// longer lives. Returns how many it removed.
int remove_stale_partial_files();

}  // namespace quelm::inline QUELM_PRECISION_NS
