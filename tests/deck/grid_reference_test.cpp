// The geometry, rock and transmissibility echo of the two-layer gas-cap deck, from the title box
// to the last transmissibility row, against the report kept with that deck.
#include <gtest/gtest.h>

#include <string>

#include "deck/deck.h"
#include "deck/deck_fixture.h"

namespace quelm::deck_test {
namespace {

class GridReferenceTest : public DeckTest {};

TEST_F(GridReferenceTest, GasCapEchoMatchesTheKeptReport) {
  const std::string deck =
      quelm::testing::read_file(quelm::testing::source_dir() / "tests/decks/gascap_2layer/BE3.DAT");
  const std::string kept =
      quelm::testing::read_file(quelm::testing::source_dir() / "tests/data/reference/GASCAP.OUT");
  // The two file-name lines belong to the driver.
  std::size_t start = deck.find('\n');
  start = deck.find('\n', start + 1) + 1;
  open_deck(deck.substr(start));
  s.deck_lines = 2;

  read_grid_geometry(s, files);
  read_rock_properties(s, files);
  compute_transmissibility(s);
  read_transmissibility_modifications(s, files);

  const std::size_t from = kept.find(std::string(23, ' ') + std::string(82, '*'));
  const std::size_t to = kept.find("***** EMPIRICAL DATA TABLE");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // The table heading opens with two empty lines and its text line.
  const std::size_t end = kept.rfind("\r\n\r\n\r\n", to) + 2;
  EXPECT_EQ(report(), kept.substr(from, end - from));
  // Sections 2 to 11 of this deck: 3 + 2 + 6 + 5 + 4 + 7 + 5 + 4 lines after the names.
  EXPECT_EQ(s.deck_lines, 2 + 36);
  EXPECT_FLOAT_EQ(s.ELEV(12, 1, 2), 5932.5f);
}

}  // namespace
}  // namespace quelm::deck_test
