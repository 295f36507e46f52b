// Microbial constants: echo, dispersion coefficients by direction and component, zeroed
// concentrations, the line counter and the refusal of zero divisors.
#include <gtest/gtest.h>

#include <string>

#include "deck/deck.h"
#include "deck/deck_fixture.h"

namespace quelm {
namespace {

using deck_test::DeckTest;

std::string microbial_deck(const char* record1) {
  return deck_test::deck_text({"MICROBIAL CONSTANTS", record1, "0.3 0.02 1.2 5.0E-4 10.0",
                               "0.02 0.8 0.3", "0.002", "0.6 0.1", "0.002", "0.5 0.5 0.5",
                               "0.001 0.002 0.003", "INITIAL CONDITIONS"});
}

using ReadMicrobialParameters = DeckTest;

TEST_F(ReadMicrobialParameters, EchoesTheConstantsAndZeroesBothComponents) {
  set_grid(3, 2, 10, 10, 10);
  // Filled with a nonzero value beforehand, so the zeros checked at the end must have been written
  // by the reader.
  s.C.fill(7.0f);
  // A nonzero start tells adding to the counter from setting it: 50 and nine lines must give 59.
  s.deck_lines = 50;
  open_deck(microbial_deck("62.0 0.35 0.5"));
  read_microbial_parameters(s, files);

  // The whole report is compared, so an extra, missing or moved blank line fails just as a wrong
  // number does. Values below one print without a leading zero: 0.35 appears as .350.
  EXPECT_EQ(
      report(),
      deck_test::report_lines({
          "",
          "",
          "                              ********************MICROBIAL SYSTEM "
          "PARAMETERS********************",
          "",
          "",
          "               MICROBE DENSITY (LB/CU.FT.):             62.000",
          "               CELL YIELD  COEFFICIENT:                   .350",
          "               GAS PRODUCED BY NUTRIENT (CU.FT./LB):     .5000000",
          "",
          // four lines: the declogging threshold is not echoed
          "               CLOGGING RATE CONSTANT (1/DAY):            .300",
          "               DECLOGGING RATE CONSTANT (1/DAY):          .020",
          "               DECLOGGING COEFFICIENT:                   1.200",
          "               PERMEABILITY-POROSITY REDUCTION FACTOR:  10.000",
          "",
          "               SPECIFIC DECAY CONSTANT (1/DAY):           .020",
          "               MONOD HALF GROWTH CONSTANT (MG/ML):          .8",
          "               MAXIMUM GROWTH RATE (1/DAY):               .300",
          "",
          "               CHEMOTATIC COEFFICIENT:                    .002",
          "",
          "               LONGITUDINAL DISPERSIVITY (FT):            .600",
          "               TRANSVERSE DISPERSIVITY (FT):              .100",
          "",
          "               TUMBLING COEFFICIENT (FT*FT/DAY):          .002",
          "",
          "               DISPERSION COEFFICIENT (FT*FT/DAY) FOR                NUTRIENT IN X, "
          "Y, & Z DIRECTIONS:",
          "                              .50000E+00          .50000E+00          .50000E+00",
          "",
          "               DISPERSION COEFFICIENT (FT*FT/DAY) FOR                MICROBE IN X, "
          "Y, & Z DIRECTIONS:",
          "                              .10000E-02          .20000E-02          .30000E-02",
      }));

  EXPECT_TRUE(s.microbial_read);
  EXPECT_EQ(s.deck_lines, 50 + 9);  // title card and eight records
  EXPECT_EQ(files.deck.line(), 9);
  // The echo leaves this value out, so this check alone shows that the fourth number of the second
  // record is stored.
  EXPECT_EQ(s.PHITHR, 5.0e-4f);
  EXPECT_EQ(s.PERMFAC, 10.0f);
  EXPECT_EQ(s.KHALF, 0.8f);
  EXPECT_EQ(s.TUMBLE, 0.002f);
  // The first index is the direction, the second the component. The microbe record holds three
  // different values, so mixed-up directions show; 0.5 against 0.001 shows mixed-up components.
  EXPECT_EQ(s.DISP(1, 1), 0.5f);    // nutrient, x
  EXPECT_EQ(s.DISP(1, 2), 0.001f);  // microbe, x
  EXPECT_EQ(s.DISP(2, 2), 0.002f);  // microbe, y
  EXPECT_EQ(s.DISP(3, 2), 0.003f);  // microbe, z
  for (int kc = 1; kc <= 4; ++kc)   // nutrient layers 1-2, microbe layers 3-4
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(s.C(i, 1, kc), 0.0f) << i << "," << kc;
}

// Both divide the growth and deposition terms of the transport.
struct ZeroDivisor {
  const char* record;
  const char* what;
};

class RefusedMicrobialRecord : public DeckTest,
                               public ::testing::WithParamInterface<ZeroDivisor> {};

TEST_P(RefusedMicrobialRecord, NamesTheFieldAtTheFirstRecord) {
  open_deck(microbial_deck(GetParam().record));
  EXPECT_EQ(error_of([&] { read_microbial_parameters(s, files); }), at_line(2, GetParam().what));
}

// The second case keeps a valid RHOMIC of 62.0 so that the check on YIELD is reached. The first
// deck says 0.0 but the message says 0: it shows the number as read, not the text as typed.
INSTANTIATE_TEST_SUITE_P(
    ZeroDivisors, RefusedMicrobialRecord,
    ::testing::Values(ZeroDivisor{"0.0 0.35 0.5", "expected RHOMIC other than 0, found 0"},
                      ZeroDivisor{"62.0 0 0.5", "expected YIELD other than 0, found 0"}));

}  // namespace
}  // namespace quelm
