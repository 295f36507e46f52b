// quelm --check --json "positions": each value read points at its own text in the deck, so
// that a tool can rewrite it in place.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quelm::testing {
namespace {

std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The deck text that the position of `key` points at, or a note of what went wrong.
std::string text_at(const std::string& json, const std::vector<std::string>& deck,
                    const std::string& key) {
  const std::string tag = "\"" + key + "\":[";
  const std::size_t at = json.find(tag, json.find("\"positions\":{"));
  if (at == std::string::npos) return "<no position for " + key + ">";
  int line = 0, first = 0, last = 0;
  if (std::sscanf(json.c_str() + at + tag.size(), "%d,%d,%d", &line, &first, &last) != 3)
    return "<unreadable position>";
  if (line < 1 || line > static_cast<int>(deck.size()) || first < 1 || last < first)
    return "<position out of the deck>";
  return deck[line - 1].substr(first - 1, last - first + 1);
}

struct Expect {
  const char* key;
  const char* text;
};

void check_positions(const std::vector<std::string>& deck, std::initializer_list<Expect> cases) {
  ScratchDir dir;
  dir.write("BE3.DAT", join(deck));
  const RunResult r = run_quelm_in(dir.path(), "--check --json");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const Expect& c : cases) EXPECT_EQ(text_at(r.out, deck, c.key), c.text) << c.key;
}

const std::vector<std::string>& coreflood() {
  static const std::vector<std::string> deck =
      lines_of(read_file(source_dir() / "tests" / "decks" / "microbial_coreflood" / "BE3.DAT"));
  return deck;
}

// Sections, formatted fields (the whole field, which may run past the line end), table rows, array
// elements across lines, and the wells of a later data period.
TEST(DeckPositionsTest, KeysPointAtTheirValues) {
  check_positions(coreflood(), {{"names.summary", "MCORE.SUM"},
                                {"grid.NX", "25"},
                                {"switches.KMIC", "1"},
                                {"snapshots.prefix", "MC"},
                                {"rock.KX", "250.0"},
                                {"tables.rockfluid[2].KRG", "0.0032"},
                                {"tables.oil[3].BO", "1.0496"},
                                {"tables.gas[1].BG", "0.033207"},
                                {"tables.PTABMAX", "5500.0"},
                                {"tables.RHOG", "0.0612"},
                                {"microbial.KCLOG", "0.5"},
                                {"microbial.PHITHR", "5.0E-4"},
                                {"microbial.DISPM[2]", "0.001"},
                                {"initial.P[12]", "2380.0"},
                                {"initial.P[24]", "1960.0"},
                                {"run_control.GORLIM", "1.0E7"},
                                {"run_control.DTSUM", "1.0"},
                                {"periods[1].NSTEP", "15"},
                                {"periods[1].wells[0].WELLID", "IN-1"},
                                {"periods[1].wells[0].QWSP", "-80.0"},
                                {"periods[1].wells[0].CINJ[0]", "10.0"},
                                {"periods[1].wells[1].WTYPE", "-11"},
                                {"periods[1].wells[1].BHFP[0]", "1900.0"}});
}

// Commas, a repeat r*c (each target it fills points at r*c), a per-layer distribution and node
// modifications.
TEST(DeckPositionsTest, ListSeparatorsRepeatsAndDistributions) {
  std::vector<std::string> deck = coreflood();
  ASSERT_EQ(deck[94], "     0.5    0.02     1.2  5.0E-4    40.0");
  deck[94] = "0.5,0.02 ,1.2,  5.0E-4,40.0";
  ASSERT_EQ(deck[95], "    0.02     0.8     0.3");
  deck[95] = " 2*0.02  0.3";
  check_positions(deck, {{"microbial.KCLOG", "0.5"},
                         {"microbial.KDECLOG", "0.02"},
                         {"microbial.PHITHR", "5.0E-4"},
                         {"microbial.PERMFAC", "40.0"},
                         {"microbial.KDECAY", "2*0.02"},
                         {"microbial.KHALF", "2*0.02"},
                         {"microbial.MUMAX", "0.3"}});

  const std::vector<std::string> layered =
      lines_of(read_file(source_dir() / "tests" / "decks" / "gascap_2layer" / "BE3.DAT"));
  check_positions(layered, {{"rock.PHI[1]", "0.21"},
                            {"rock.KX[0][11]", "160.0"},
                            {"rock.KX[1][0]", "120.0"},
                            {"rock.KY", "200.0"},
                            {"rock.K_of_a_KX_modification", "2"},
                            {"rock.the_new_KX_value", "90.0"},
                            {"transmissibility.the_new_TX_value", "20.0"}});
}

}  // namespace
}  // namespace quelm::testing
