// Helpers shared by the tests: scratch folders, whole runs of the quelm binary, file reads.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quelm::testing {

// A fresh empty folder under the system temp directory, removed by the destructor.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int status = -1;  // exit status of the quelm process
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the quelm binary in `dir` with optional arguments.
RunResult run_quelm_in(const std::filesystem::path& dir, const std::string& args = "");

std::string read_file(const std::filesystem::path& path);
// The lines of a written file, without their line ends (LF, or CR LF).
std::vector<std::string> lines_of(const std::string& text);
// CR LF records of a report: the text of every record that ends with CR LF.
std::vector<std::string> crlf_records(const std::string& text);
// The source tree (for decks under tests/decks and examples/).
std::filesystem::path source_dir();

}  // namespace quelm::testing
