// Restart deck: the run's own deck with its initial-conditions section replaced by the final
// pressures and oil and water saturations, so that a new run starts from this run's end.
#include <array>
#include <span>
#include <string>

#include "output/output.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

using recordio::Format;
using recordio::OutputUnit;

constexpr int kCardColumns = 80;

// Deck lines are copied as card images of 80 single characters, read and written alike.
const Format kCard{"(80A1)"};

struct CardBuffer {
  std::array<char, kCardColumns> c{};
};

// One deck line read as 80 single characters: a short line is padded with blanks.
void read_card(recordio::InputUnit& deck, CardBuffer& card) {
  deck.read(kCard, {recordio::Target::items("deck line", card.c.data(), 1, kCardColumns)});
}

// One deck line written as 80 single characters: a long line is cut after column 80.
void write_card(OutputUnit& out, const CardBuffer& card) {
  out.write(kCard, {recordio::Arg::items(card.c.data(), 1, kCardColumns)});
}

// An array of the new initial-conditions section and the F field of its values.
struct RestartArray {
  const Grid Domain::*grid;
  const Format& row;
  int width;
  int decimals;
};

const Format kPressureCard{"(10F8.2)"};
const Format kSaturationCard{"(10F8.5)"};
constexpr int kValuesPerCard = 10;

const RestartArray kRestartArrays[] = {
    {&Domain::P, kPressureCard, 8, 2},
    {&Domain::SO, kSaturationCard, 8, 5},
    {&Domain::SW, kSaturationCard, 8, 5},
};

// The edited value fills its whole field (no leading blank), so it would run into its left
// neighbour and the list-directed reader of the new deck would take the two as one value.
bool fills_field(real v, int width, int decimals) {
  return recordio::edit_fixed(v, width, decimals).front() != ' ';
}

// One row of NX values, ten to a card. A value that fills its field gets one blank before it,
// so that every value stays separated; the card grows longer, the card count does not change.
void write_row(OutputUnit& out, const RestartArray& a, std::span<const real> row) {
  bool mend = false;
  for (real v : row) mend = mend || fills_field(v, a.width, a.decimals);
  if (!mend) {
    out.write(a.row, row);
    return;
  }
  std::string card;
  for (std::size_t first = 0; first < row.size(); first += kValuesPerCard) {
    card.clear();
    for (std::size_t i = first; i < row.size() && i < first + kValuesPerCard; ++i) {
      const std::string field = recordio::edit_fixed(row[i], a.width, a.decimals);
      if (field.front() != ' ') card += ' ';
      card += field;
    }
    out.write(QFMT("(A)"), std::string_view(card));
  }
}

}  // namespace

void write_restart_deck(const Domain& s, recordio::InputUnit& deck, OutputUnit& restart) {
  restart.create_complete("RESTAR3C.DAT");
  deck.rewind();

  CardBuffer card;
  for (int line = 0; line < s.deck_lines; ++line) {
    read_card(deck, card);
    write_card(restart, card);
  }

  // clang-format off
  restart.write(QFMT("('RESTART RUN -- PRESSURE & OIL/WATER SATURATION             OBTAINED FROM PREVIOUS RUN')"));
  // clang-format on
  restart.write(QFMT("('    1    1')"));
  for (const RestartArray& a : kRestartArrays)
    for (int k = 1; k <= s.NZ; ++k)
      for (int j = 1; j <= s.NY; ++j)
        write_row(restart, a, std::span<const real>(&(s.*a.grid)(1, j, k), s.NX));

  for (int line = 0; line < s.ic_lines; ++line) read_card(deck, card);

  // The rest of the deck (run control, recurrent data) unchanged; its end ends the copy.
  for (int line = 0; line < kMaxRestartTail && !deck.at_end(); ++line) {
    read_card(deck, card);
    write_card(restart, card);
  }

  restart.close();
}

}  // namespace quelm::inline QUELM_PRECISION_NS
