// libFuzzer target: each input is a deck. It is written as BE3.DAT into an emptied scratch
// folder and the whole program runs on it in-process, capped to a few time steps, in single
// precision and then in double. A clean run
// (exit 0) and a refused deck (exit 1 with its message on standard error) both pass; a crash,
// a sanitizer report, a hang or an exception escaping run_quelm is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// The two builds of the simulation, one per precision (as driver/main.cpp names them).
namespace quelm::single_precision {
int run_quelm(int argc, char** argv);
void set_step_cap_for_testing(int cap);
void set_memory_cap_for_testing(double bytes);
}  // namespace quelm::single_precision
namespace quelm::double_precision {
int run_quelm(int argc, char** argv);
void set_step_cap_for_testing(int cap);
void set_memory_cap_for_testing(double bytes);
}  // namespace quelm::double_precision

namespace {

namespace fs = std::filesystem;

constexpr int kStepCap = 5;

const fs::path& scratch_dir() {
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "quelm-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    return fs::path(tmpl);
  }();
  return dir;
}

// The deck's first two records name the report and summary files, which the run opens for
// writing: a name with a directory in it could reach outside the scratch folder.
bool names_stay_in_folder(std::string_view deck) {
  std::size_t line_end = 0;
  for (int record = 0; record < 2; ++record) {
    const std::size_t next = deck.find('\n', line_end);
    const std::string_view line =
        deck.substr(line_end, next == deck.npos ? deck.npos : next - line_end);
    if (line.find('/') != line.npos || line.find('\\') != line.npos) return false;
    if (next == deck.npos) break;
    line_end = next + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quelm::single_precision::set_step_cap_for_testing(kStepCap);
  quelm::double_precision::set_step_cap_for_testing(kStepCap);
  // Grids within the index limits can still take gigabytes; the fuzzer's memory limit is
  // lower, so larger grids are refused as a machine of 256 MB would refuse them.
  quelm::single_precision::set_memory_cap_for_testing(256.0e6);
  quelm::double_precision::set_memory_cap_for_testing(256.0e6);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view deck(reinterpret_cast<const char*>(data), size);
  if (!names_stay_in_folder(deck)) return -1;  // not added to the corpus
  const fs::path& dir = scratch_dir();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path(), ec);
  {
    std::ofstream out(dir / "BE3.DAT", std::ios::binary);
    out.write(deck.data(), static_cast<std::streamsize>(deck.size()));
  }
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  char name[] = "quelm";
  char* argv[] = {name, nullptr};
  for (const bool double_precision : {false, true}) {
    if (double_precision)
      for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "BE3.DAT") fs::remove_all(entry.path(), ec);
    const int status = double_precision ? quelm::double_precision::run_quelm(1, argv)
                                        : quelm::single_precision::run_quelm(1, argv);
    if (status != 0 && status != 1) {
      std::fprintf(stderr, "deck_fuzzer: run_quelm (%s precision) returned %d\n",
                   double_precision ? "double" : "single", status);
      std::abort();
    }
  }
  fs::current_path(home);
  return 0;
}
