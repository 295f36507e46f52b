// quelm --check --json "positions": the keys by which the study runner and the stored study
// files address deck values. The list of every key a reader gives is held in
// tests/data/position_keys.txt, so that rewording a reader's message cannot rename a key.
#include "check/position_keys.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quelm::testing {
namespace {

// The keys of a document's "positions", each index written as [].
std::set<std::string> key_shapes(const std::string& json) {
  const std::size_t at = json.find("\"positions\":{");
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return {};
  const std::string positions = json.substr(at);
  static const std::regex entry("\"([^\"]+)\":\\[\\d+,\\d+,\\d+\\]");
  static const std::regex index("\\[\\d+\\]");
  std::set<std::string> shapes;
  for (auto m = std::sregex_iterator(positions.begin(), positions.end(), entry);
       m != std::sregex_iterator(); ++m)
    shapes.insert(std::regex_replace((*m)[1].str(), index, "[]"));
  return shapes;
}

std::set<std::string> shapes_of(const std::vector<std::string>& deck) {
  ScratchDir dir;
  std::string text;
  for (const std::string& l : deck) text += l + "\n";
  dir.write("BE3.DAT", text);
  const RunResult r = run_quelm_in(dir.path(), "--check --json");
  EXPECT_EQ(r.status, 0) << r.err;
  return key_shapes(r.out);
}

std::vector<std::string> deck_lines(const char* folder) {
  return lines_of(read_file(source_dir() / folder / "BE3.DAT"));
}

// Decks that between them take every path of the readers: every input code, node
// modifications of every array, zeroing by column and by layer, every way of giving the
// initial conditions, the microbial section, wells in later periods.
TEST(PositionKeysTest, EveryKeyIsHeld) {
  std::vector<std::string> full_a = deck_lines("tests/decks/full_echo_a");
  // One modification of each face array.
  ASSERT_EQ(full_a[58], "       1       0       1       1");
  full_a[58] = "       1       1       1       1";
  full_a.insert(full_a.begin() + 60, "       5       2       1    10.0");
  std::set<std::string> found;
  for (const std::vector<std::string>& deck :
       {full_a, deck_lines("tests/decks/full_echo_b"),
        deck_lines("tests/decks/microbial_coreflood"), deck_lines("tests/decks/tiny_waterflood"),
        deck_lines("examples/layered_xsection")})
    found.merge(shapes_of(deck));

  const std::vector<std::string> held =
      lines_of(read_file(source_dir() / "tests" / "data" / "position_keys.txt"));
  const std::set<std::string> expected(held.begin(), held.end());
  for (const std::string& k : expected)
    EXPECT_TRUE(found.count(k)) << "the key " << k << " is no longer given";
  for (const std::string& k : found) EXPECT_TRUE(expected.count(k)) << "a key not held: " << k;
}

// A deck variable's name is its key; words have theirs written out; new words have none.
TEST(PositionKeysTest, WordsHaveTheirKeysWrittenOut) {
  EXPECT_EQ(position_key("NX"), "NX");
  EXPECT_EQ(position_key("PRINT_PBUB"), "PRINT_PBUB");
  EXPECT_EQ(position_key("solution method code"), "METHOD");
  EXPECT_EQ(position_key("CINJ(2)"), "CINJ[1]");
  EXPECT_EQ(position_key("I of a TY modification"), "I_of_a_TY_modification");
  EXPECT_EQ(position_key("the new PHI value"), "the_new_PHI_value");
  EXPECT_THROW(position_key("the new  value"), std::logic_error);
  EXPECT_THROW(position_key("method of solution"), std::logic_error);
}

}  // namespace
}  // namespace quelm::testing
