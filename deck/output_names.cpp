// Output names of the deck: plain names in the run folder, each naming a file of its own.
#include "deck/output_names.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace quelm::inline QUELM_PRECISION_NS::deck {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRunFiles[] = {kDeckName, kNamesFile, kRestartName, kLockName, kHistoryName};

// A byte that has no place in a file name of the run folder: the folder separator, NUL and the
// other control bytes.
bool is_foreign(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return ch == '/' || c < 0x20 || c == 0x7f;
}

std::string quoted(const std::string& name) {
  return "\"" + name + "\"";
}

// True when both names exist and are one file (a hard link, or a spelling a case-blind file
// system folds).
bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

void check_output_name(const RunFiles& files, const char* what, const std::array<char, 12>& field,
                       const std::string& other) {
  const std::string name = name_of(field);
  const std::string kind = what;
  if (name.empty())
    throw files.deck.error("expected the " + kind + " file name, found a blank name");
  // The whole field is scanned, trailing NULs included: the system opens a name only up to its
  // first NUL, so a name holding one would open another file than the one checked here.
  bool foreign = name == "." || name == "..";
  for (const char c : field) foreign = foreign || is_foreign(c);
  if (foreign)
    throw files.deck.error("expected a " + kind + " file name in the run folder, found " +
                           quoted(name));
  for (const char* reserved : kRunFiles)
    if (name == reserved)
      throw files.deck.error("expected a " + kind + " file name other than " + reserved +
                             ", found " + quoted(name));
  if (name == other)
    throw files.deck.error("expected a " + kind +
                           " file name different from the report name, found " + quoted(name));

  std::error_code ec;
  const fs::file_status st = fs::symlink_status(name, ec);
  if (ec || st.type() == fs::file_type::not_found) return;  // a new file
  // An existing output is written over from its start: it must be a plain file of its own.
  if (st.type() == fs::file_type::symlink)
    throw files.deck.error("expected a " + kind + " file name of a regular file, found " +
                           quoted(name) + ", which is a symbolic link");
  if (st.type() != fs::file_type::regular)
    throw files.deck.error("expected a " + kind + " file name of a regular file, found " +
                           quoted(name) + ", which is not a regular file");
  for (const char* reserved : kRunFiles)
    if (same_file(name, reserved))
      throw files.deck.error("expected a " + kind + " file name other than " + reserved +
                             ", found " + quoted(name) + ", the same file");
  if (!other.empty() && same_file(name, other))
    throw files.deck.error("expected a " + kind +
                           " file name different from the report name, found " + quoted(name) +
                           ", the same file as " + quoted(other));
}

void check_snapshot_prefix(const RunFiles& files, const std::array<char, 2>& prefix) {
  const std::string text(prefix.data(), prefix.size());
  for (const char c : text)
    if (is_foreign(c))
      throw files.deck.error(
          "expected a snapshot prefix that makes file names in the run folder, found " +
          quoted(text));
}

}  // namespace quelm::inline QUELM_PRECISION_NS::deck
