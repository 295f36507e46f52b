// Material balance of the whole-run cases: every summary block of every expected report keeps
// its oil, gas and water balances within the bounds its folder states in `balance_bounds`
// (three percentages: oil, gas, water).
#include <filesystem>
#include <fstream>

#include "verification/verification_support.h"

namespace quelm::testing {
namespace {

namespace fs = std::filesystem;

TEST(MaterialBalance, EveryWholeRunReportStaysWithinItsStatedBounds) {
  int reports = 0;
  for (const auto& entry : fs::directory_iterator(source_dir() / "tests" / "decks")) {
    if (!entry.is_directory()) continue;
    const fs::path folder = entry.path();
    const std::string name = folder.filename().string();
    if (name.rfind("refused_", 0) == 0) continue;  // refused decks write no summary block
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(folder / "balance_bounds")) << "every run case states its bounds";
    const auto bounds = numbers_in(read_file(folder / "balance_bounds"));
    ASSERT_EQ(bounds.size(), 3u);
    const auto deck = lines_of(read_file(folder / "BE3.DAT"));
    const auto blocks = printed_balances(read_file(folder / "expected" / first_word(deck.at(0))));
    ASSERT_FALSE(blocks.empty());
    static constexpr const char* kPhase[3] = {"oil", "gas", "water"};
    for (std::size_t b = 0; b < blocks.size(); ++b)
      for (int phase = 0; phase < 3; ++phase)
        EXPECT_LE(std::fabs(blocks[b][phase]), bounds[phase])
            << kPhase[phase] << " balance of summary block " << b + 1;
    ++reports;
  }
  EXPECT_GE(reports, 8);
}

// The reader itself: signs glued to the '=', zeros, and a starred field as unbounded.
TEST(MaterialBalance, BalanceLinesAreReadFieldByField) {
  const std::string report =
      " OIL MATERIAL BALANCE (%)    = .1917E-04   GAS MATERIAL BALANCE (%)     = .0000E+00   "
      "WATER MATERIAL BALANCE (%)   =-.2779E-04\n"
      " OIL MATERIAL BALANCE (%)    =**********   GAS MATERIAL BALANCE (%)     =-.1000E+03   "
      "WATER MATERIAL BALANCE (%)   = .1339E-02\n";
  const auto blocks = printed_balances(report);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_DOUBLE_EQ(blocks[0][0], 0.1917e-4);
  EXPECT_DOUBLE_EQ(blocks[0][1], 0.0);
  EXPECT_DOUBLE_EQ(blocks[0][2], -0.2779e-4);
  EXPECT_TRUE(std::isinf(blocks[1][0]));
  EXPECT_DOUBLE_EQ(blocks[1][1], -100.0);
}

}  // namespace
}  // namespace quelm::testing
