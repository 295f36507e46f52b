/*
 * Gives tests a private folder, byte-exact file access, two ways to split text into lines, and a
 * shell-run program with captured output. ScratchDir owns its folder from constructor to
 * destructor. Failed reads throw, so a missing file never passes for an empty one.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quelm::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / ("quelm-test-" + std::to_string(rd()));
    // False means the name already exists, so another number is tried; other failures throw.
    if (fs::create_directory(p)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch folder");
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, const std::string& content) const {
  std::ofstream f(path_ / name, std::ios::binary);
  f << content;
}

std::string ScratchDir::read(const std::string& name) const {
  return read_file(path_ / name);
}

bool ScratchDir::exists(const std::string& name) const {
  return fs::exists(path_ / name);
}

std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    // An unterminated last line is kept, while a final newline adds no empty line: "A\r\nB" and
    // "A\r\nB\n" both give A, B.
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = nl + 1;
  }
  return lines;
}

std::vector<std::string> crlf_records(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text after the last CR LF is dropped: "A\r\nB" gives only A.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

RunResult run_quelm_in(const fs::path& dir, const std::string& args) {
  RunResult r;
  const std::string out = (dir / ".stdout").string();
  const std::string err = (dir / ".stderr").string();
  // args stays unquoted, so the shell splits it into words.
  const std::string cmd = "cd '" + dir.string() + "' && '" QUELM_BINARY "' " + args +
                          " </dev/null >'" + out + "' 2>'" + err + "'";
  const int rc = std::system(cmd.c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = read_file(out);
  r.err = read_file(err);
  // Both captures sit in dir, so they are removed before the caller looks there.
  fs::remove(out);
  fs::remove(err);
  return r;
}

fs::path source_dir() {
  return fs::path(QUELM_SOURCE_DIR);
}

}  // namespace quelm::testing
