// Rock-fluid and PVT tables: echo, conversions, residual saturations, slopes and refusals.
#include <gtest/gtest.h>

#include <string>

#include "deck/deck.h"
#include "deck/deck_fixture.h"

namespace quelm {
namespace {

using deck_test::DeckTest;
using deck_test::report_lines;

// A deck title line as echoed: one blank, then the 80 columns of the card.
std::string echoed_title(const std::string& title) {
  // The title must fit in 80 columns: 80 - title.size() is unsigned, so an 81-character title
  // wraps to a huge count and the string constructor throws. A 9-character title such as "OIL
  // TABLE" gets 71 trailing blanks.
  return " " + title + std::string(80 - title.size(), ' ');
}

// Rock-fluid table: KRW turns positive in row 3 and KRO in row 4; a SAT of 1.0 in row 5 does
// not end the table, row 6 does. The oil table ends at its third row, exactly at PTABMAX.
const std::string kRockFluid =
    "ROCK-FLUID TABLE: SAT KRO KRW KRG PCOW PCGO\n"
    "0.0 0.0 0.0  0.0  0.0 0.0\n"
    "0.1 0.0 0.0  0.01 1.5 0.0\n"
    "0.2 0.0 0.02 0.05 1.0 0.0\n"
    "0.3 0.05 0.1 0.1  0.5 0.0\n"
    "1.0 0.9 0.5  0.6  0.0 0.0\n"
    "1.1 0.9 0.5  0.6  0.0 0.0\n";
// The fifth field, 3000.0, becomes PTABMAX, the pressure at which the oil table is allowed to end.
// Changing it without changing the last row of kOil moves or removes the end of that table.
const std::string kBubble =
    "BUBBLE POINT AND TABLE LIMIT\n"
    "2400.0 4.0E-5 -1.5E-5 0.0 3000.0 0\n";
// Columns are pressure, MUO, BO and the gas content RSO. The first three are kept as given, while
// RSO is converted on reading, so the echo and the slope listing show different numbers for it.
const std::string kOil =
    "OIL TABLE\n"
    "14.7   3.1  1.058   4.0\n"
    "1500.0 1.63 1.222 500.0\n"
    "3000.0 1.14 1.374 651.0\n";
// The last pressure lies above PTABMAX, so this table ends on a row past the limit, where the oil
// and gas tables end exactly on it.
const std::string kWater =
    "WATER TABLE\n"
    "14.7   0.5 1.02 0.0\n"
    "3500.0 0.5 1.01 0.0\n";
const std::string kGas =
    "GAS TABLE\n"
    "14.7   0.0124 1.1792    4.0E-6\n"
    "3000.0 0.0189 0.0049145 4.0E-6\n";
// The record carries a fourth number, 99.0, that the expected echo leaves out: only the first
// three fields are printed.
const std::string kDensities =
    "DENSITIES\n"
    "52.4 62.4 0.0612 99.0\n";

using ReadTables = DeckTest;

TEST_F(ReadTables, EchoesEveryTableAndListsTheSlopes) {
  // The closing title belongs to the next section of the deck. It is there to be left unread,
  // which the line count of 21 below confirms.
  open_deck(kRockFluid + kBubble + kOil + kWater + kGas + kDensities + "INITIAL CONDITIONS\n");
  // Starting from 5 instead of 0 shows that the reader adds to the running count and does not
  // reset it.
  s.deck_lines = 5;
  read_tables(s, files);

  // The echo prints RSO as read (500.00), the slope listing prints it converted: 500 x 0.17809 =
  // 89.0. Slopes are listed from the second row on, since each needs the row before it. For oil at
  // 1500, DBO/DP = (1.222 - 1.058) / (1500 - 14.7) = .1104E-03, and DRSO/DP = (500 - 4) x 0.17809
  // / 1485.3 = .5947E-01.
  EXPECT_EQ(report(), report_lines({
                          "",
                          "",
                          "              ***** EMPIRICAL DATA TABLE *****",
                          "",
                          "",
                          "",
                          "",
                          echoed_title("ROCK-FLUID TABLE: SAT KRO KRW KRG PCOW PCGO"),
                          "",
                          "      .0000     .0000     .0000     .0000       .00       .00",
                          "      .1000     .0000     .0000     .0100      1.50       .00",
                          "      .2000     .0000     .0200     .0500      1.00       .00",
                          "      .3000     .0500     .1000     .1000       .50       .00",
                          "     1.0000     .9000     .5000     .6000       .00       .00",
                          "     1.1000     .9000     .5000     .6000       .00       .00",
                          "",
                          "",
                          echoed_title("BUBBLE POINT AND TABLE LIMIT"),
                          "",
                          "   2400.00  .400E-04  -.150E-04       .00   3000.00    0",
                          "",
                          "",
                          echoed_title("OIL TABLE"),
                          "",
                          "         14.7   3.1000    1.0580      4.00",
                          "       1500.0   1.6300    1.2220    500.00",
                          "       3000.0   1.1400    1.3740    651.00",
                          "",
                          "",
                          echoed_title("WATER TABLE"),
                          "",
                          "         14.7    .5000    1.0200       .00",
                          "       3500.0    .5000    1.0100       .00",
                          "",
                          "",
                          echoed_title("GAS TABLE"),
                          "",
                          "         14.7    .0124  .118E+01  .400E-05",
                          "       3000.0    .0189  .491E-02  .400E-05",
                          "",
                          "",
                          echoed_title("DENSITIES"),
                          "",
                          "     52.4000   62.4000     .0612",
                          "",
                          "",
                          "              ***** SLOPES FOR COMPRESSIBILITY CALCULATIONS ****",
                          "",
                          "",
                          "               P        BO      DBO/DP        RSO     DRSO/DP",
                          "",
                          "             1500.0  1.2220     .1104E-03    89.0    .5947E-01",
                          "             3000.0  1.3740     .1013E-03   115.9    .1793E-01",
                          "",
                          "",
                          "               P        BW      DBW/DP        RSW     DRSW/DP",
                          "",
                          "             3500.0  1.0100    -.2869E-05      .0    .0000E+00",
                          "",
                          "",
                          "               P            BG            DBGDP",
                          "             3000.0       .4914E-02     -.3934E-03",
                      }));

  EXPECT_EQ(s.deck_lines, 5 + 21);  // one line per title card and per record
  // Title included, the sections take 7 + 2 + 4 + 3 + 3 + 2 = 21 lines.
  EXPECT_EQ(files.deck.line(), 21);
  // The row that ends a table is stored and counted too, so the row with SAT 1.1 makes this 6 and
  // not 5.
  EXPECT_EQ(s.rockfluid.n, 6);
  EXPECT_EQ(s.SOR, 0.2f);  // SAT of the row before the first positive KRO
  // The same rule applied to KRW: it is first positive in row 3, so SWR is the SAT of row 2.
  EXPECT_EQ(s.SWR, 0.1f);
  EXPECT_EQ(s.oil.n, 3);
  EXPECT_EQ(s.water.n, 2);
  EXPECT_EQ(s.gas.n, 2);
  // Exact equality holds only if the product is formed in double from the single-precision factor
  // and rounded once. Table arrays count from 0, so index 1 is the row at 1500.
  EXPECT_EQ(s.oil.RSO[1], static_cast<float>(500.0 * double(0.17809f)));
  // The first row has no row before it to take a difference from, so its slope is stored as zero.
  EXPECT_EQ(s.oil.DBODP[0], 0.0f);
  EXPECT_EQ(s.gas.DBGDP[0], 0.0f);
  // Oil and water slopes multiply by a single-precision reciprocal; the gas slope divides once.
  // The two forms differ in the last bit for these rows.
  EXPECT_EQ(s.water.DBWDP[1], -2.8691908937616972e-06f);
  EXPECT_EQ(s.gas.DBGDP[1], -0.0003933559637516737f);
  EXPECT_EQ(s.PBINIT, 2400.0f);
  EXPECT_EQ(s.BOSLP, -1.5e-5f);
  EXPECT_EQ(s.PTABMAX, 3000.0f);
  EXPECT_EQ(s.PBFIX, 0);
  EXPECT_EQ(s.RHOO, 52.4f);
  EXPECT_EQ(s.RHOG, 0.0612f);
}

// Each value is computed from the row number, not by repeated addition, so rounding does not build
// up: rows(40, 0.01, 0.01, ...) ends at 0.01 + 39 x 0.01 = 0.4. std::to_string writes six
// decimals, so a finer step would produce repeated values.
std::string rows(int n, double first, double step, const char* rest) {
  std::string text;
  for (int r = 0; r < n; ++r) text += std::to_string(first + r * step) + " " + rest + "\n";
  return text;
}

// One refused deck. The line counts from 1 over the whole deck, titles included, and the name
// becomes the test's suffix, so it must be unique and made of letters and digits.
struct Refusal {
  const char* name;
  std::string deck;
  int line;
  std::string what;  // the message after the line
};

// DeckTest supplies the state, the files and the deck helpers; the second base supplies
// GetParam().
class ReadTablesRefuses : public DeckTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ReadTablesRefuses, NamingTheLineAndTheField) {
  const Refusal& c = GetParam();
  open_deck(c.deck);
  // The whole message is compared, so rewording an error in the reader means changing the matching
  // case here.
  EXPECT_EQ(error_of([&] { read_tables(s, files); }), at_line(c.line, c.what));
}

// Sound tables to follow a faulty rock-fluid table. Strings at this scope are built in order of
// definition, so this one has to stay below the five it joins.
const std::string kTail = kBubble + kOil + kWater + kGas + kDensities;

INSTANTIATE_TEST_SUITE_P(
    Tables, ReadTablesRefuses,
    ::testing::Values(
        Refusal{"RockFluidWithoutEndRow", "RF\n" + rows(40, 0.01, 0.01, "0 0 0 0 0") + kTail, 41,
                "rock-fluid table: expected a row with SAT above 1.0 within 40 rows, found SAT = "
                "0.4 in row 40"},
        Refusal{"SatNotIncreasing", "RF\n0.0 0 0 0 0 0\n0.1 0 0 0 0 0\n0.1 0 0 0 0 0\n" + kTail, 4,
                "rock-fluid table row 3: expected SAT above 0.1 (strictly increasing), found 0.1"},
        Refusal{"OilPressureRepeated",
                kRockFluid + kBubble + "OIL\n14.7 3.1 1.058 4\n1500 1.6 1.2 5\n1500 1.1 1.3 6\n",
                13,
                "oil table row 3: expected pressure above 1500 (strictly increasing), found 1500"},
        Refusal{"ZeroBO", kRockFluid + kBubble + "OIL\n14.7 3.1 0.0 4\n", 11,
                "oil table row 1: expected BO above 0, found 0"},
        Refusal{"ZeroMUO", kRockFluid + kBubble + "OIL\n14.7 3.1 1.0 4\n1500 0 1.2 5\n", 12,
                "oil table row 2: expected MUO above 0, found 0"},
        Refusal{"ZeroBW", kRockFluid + kBubble + kOil + "WATER\n14.7 0.5 0 0\n", 15,
                "water table row 1: expected BW above 0, found 0"},
        Refusal{"NegativeMUW", kRockFluid + kBubble + kOil + "WATER\n14.7 0.5 1 0\n3500 -0.5 1 0\n",
                16, "water table row 2: expected MUW above 0, found -0.5"},
        Refusal{"ZeroMUG", kRockFluid + kBubble + kOil + kWater + "GAS\n14.7 0 1.1 4E-6\n", 18,
                "gas table row 1: expected MUG above 0, found 0"},
        Refusal{"ZeroBG",
                kRockFluid + kBubble + kOil + kWater + "GAS\n14.7 0.01 1.1 4E-6\n3000 0.02 0 0\n",
                19, "gas table row 2: expected BG above 0, found 0"},
        Refusal{"OilWithoutEndRow",
                kRockFluid + kBubble + "OIL\n" + rows(40, 10, 10, "1.0 1.1 0.0") + kWater, 50,
                "oil table: expected a row with pressure at or above PTABMAX = 3000 within 40 "
                "rows, found 400 in row 40"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quelm
