// The obstacles a run would meet at its outputs, looked for before it opens any.
#include "check/output_obstacles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "state/run_files.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

// A file of the run that exists, by name and identity.
struct Known {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
};

class Outputs {
 public:
  explicit Outputs(const std::string& deck) { note(deck); }

  // "" when the run can open `name` for writing from its start (status UNKNOWN), as it opens
  // it: a link is never followed, a folder cannot be written, one file takes one name of the
  // run, and a new file needs a folder the run may write in.
  std::string obstacle(const std::string& name) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return folder_obstacle(name);
    if (S_ISLNK(st.st_mode))
      return "cannot open " + name + ": it is a symbolic link, which is not followed";
    if (S_ISDIR(st.st_mode)) return "cannot open " + name + ": " + std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "";  // a pipe or device takes what is written, as it is
    for (const Known& k : known_)
      if (k.device == st.st_dev && k.inode == st.st_ino && k.name != name)
        return "cannot open " + name + ": it is the same file as " + k.name +
               ", which the run has open";
    if (::access(name.c_str(), W_OK) != 0)
      return "cannot open " + name + ": " + std::strerror(errno);
    return "";
  }

  // Records an output the run keeps open while it writes the later ones.
  void note(const std::string& name) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      known_.push_back({name, st.st_dev, st.st_ino});
  }

  // A file to be created in the run folder.
  static std::string folder_obstacle(const std::string& name) {
    if (::access(".", W_OK | X_OK) != 0) return "cannot open " + name + ": " + std::strerror(errno);
    return "";
  }

 private:
  std::vector<Known> known_;
};

// The restart deck is created, never written over: anything of its name is in the way.
std::string restart_obstacle() {
  struct stat st {};
  const std::string name = kRestartName;
  if (::lstat(name.c_str(), &st) != 0) return Outputs::folder_obstacle(name);
  if (S_ISLNK(st.st_mode))
    return "cannot create " + name + ": the name is a symbolic link, which is not followed";
  if (S_ISDIR(st.st_mode)) return "cannot create " + name + ": " + std::strerror(EISDIR);
  return "cannot create " + name + ": the file already exists";
}

// The snapshot files of the folder that the run would write, by number.
std::vector<std::pair<long, std::string>> existing_snapshots(const Domain& s, long last) {
  std::vector<std::pair<long, std::string>> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    if (!is_snapshot_name(name, s.SNAPPREFIX)) continue;
    const long n = std::stol(name.substr(4, name.size() - 8));
    if (n <= last) found.emplace_back(n, name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

// A step writes one snapshot at most, the first when the clock has passed one interval, and
// no step starts once half of it would reach TIMEMAX: the clock stays below TIMEMAX plus half
// the longest step a data period allows.
long last_possible_snapshot(const Domain& s, const CheckedDeck& deck) {
  if (s.KSNAP != 1) return 0;
  const long steps = s.NSTEPMAX;
  if (!(s.SNAPINTERVAL > real(0.0))) return steps;
  double longest = 0.0;
  for (const CheckedPeriod& p : deck.periods)
    longest =
        std::max({longest, double(p.value<&Domain::DTMAX>()), double(p.value<&Domain::DELT0>())});
  const double by_time = std::floor((double(s.TIMEMAX) + 0.5 * longest) / double(s.SNAPINTERVAL));
  return by_time < double(steps) ? static_cast<long>(std::max(by_time, 0.0)) : steps;
}

std::string first_output_obstacle(const Domain& s, const CheckedDeck& deck) {
  Outputs outputs(kDeckName);
  for (const std::string& name : {std::string(kNamesFile), deck.report_name, deck.summary_name}) {
    if (std::string why = outputs.obstacle(name); !why.empty()) return why;
    outputs.note(name);
  }
  if (const long last = last_possible_snapshot(s, deck); last > 0) {
    const auto snapshots = existing_snapshots(s, last);
    for (const auto& [n, name] : snapshots)
      if (std::string why = outputs.obstacle(name); !why.empty()) return why;
    if (static_cast<long>(snapshots.size()) < last) {
      // The first of the snapshots still to be created.
      long n = 1;
      for (const auto& taken : snapshots)
        if (taken.first == n) ++n;
      const std::string why = Outputs::folder_obstacle(snapshot_file_name(s.SNAPPREFIX, int(n)));
      if (!why.empty()) return why;
    }
  }
  if (s.KRST == 1) return restart_obstacle();
  return "";
}

}  // namespace quelm::inline QUELM_PRECISION_NS
