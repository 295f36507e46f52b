// Deck check: reads and validates the whole deck BE3.DAT of the working directory (initial
// data and every data period with its well definitions) without taking a step and without
// writing a file, then prints a short summary or the parsed deck as JSON.
//
// JSON layout (`quelm --check --json`): one object with the members "format" ("quelm-deck"),
// "version", "names", "title", "grid", "switches", "snapshots", "rock", "transmissibility",
// "tables", "initial", "run_control", "microbial" (null when KMIC is 0 at start-up) and
// "periods". Grid arrays are nested lists indexed [K-1][J-1][I-1] (layer, row, column); face
// arrays carry one more entry along their own direction (entry n is the face between blocks
// n-1 and n). Reals are printed with 9 significant digits, enough to give back the single
// precision value exactly. Each well carries after its "WTYPE" the "kind" that code names
// ({"name", "service", "control", "implicit"}, state/well_types.h), null for an unknown code.
//
// The last top-level member "positions" gives where each value read stands in the deck: an
// object keyed by section and name of the value as read, each entry [line, first column, last
// column] (1-based, inclusive) of its list-directed token or formatted field. Keys follow the
// deck, not the value tree: "grid.NX", "switches.KMIC", "microbial.KCLOG", "rock.KX" (one
// value), "rock.KX[1]" (one per layer), "rock.KX[0][12]" (record 0, value 12 of a
// distribution), "tables.oil[3].BO", "initial.P[0][4]", "run_control.DTSUM",
// "periods[1].NSTEP", "periods[1].wells[0].CINJ[0]", "periods[1].wells[0].BHFP[0]". A repeat
// r*c gives every target it fills the columns of r*c. Title cards are left out. The value
// tree itself stays unchanged, so a tool that ignores "positions" reads the same document. A
// key, once given, stays: check/position_keys.cpp gives each name a reader reads a value under
// its key, and tests/data/position_keys.txt holds every key.
#pragma once

#include <array>
#include <string>
#include <type_traits>
#include <vector>

#include "deck/period_fields.h"
#include "state/run_files.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// One well of a well definition, as read.
struct CheckedWell {
  std::string id;
  int IW = 0, JW = 0, KTOP = 0, NLAY = 0, WTYPE = 0;
  real QOSP = 0, QWSP = 0, QGSP = 0, QTSP = 0;
  std::array<real, kComponents> CINJ{};
  std::vector<real> BHFP, PID;  // per completed layer, KTOP first
};

// One data period: its two records, the deck lines it spans and its well definition, if any.
struct CheckedPeriod {
  int first_line = 0, last_line = 0;
  // The values of the two records as read, in the order of kPeriodFields.
  struct Value {
    int integer = 0;
    real decimal = 0;
  };
  std::array<Value, kPeriodFields.size()> values{};
  std::vector<CheckedWell> wells;  // filled only when NEWWELLS is non-zero

  // The value of a period field by its state member: value<&Domain::NSTEP>().
  template <auto Member>
  auto value() const {
    const Value& v = values[period_field_index(Member)];
    if constexpr (std::is_same_v<decltype(Member), int Domain::*>)
      return v.integer;
    else
      return v.decimal;
  }
};

// Everything the check read. `s` holds the initial data as the start of a run sees it.
struct CheckedDeck {
  std::string report_name, summary_name;
  int initial_data_lines = 0;  // deck lines up to DTSUM
  int last_line = 0;           // last line holding anything but blanks
  std::vector<CheckedPeriod> periods;
  struct Position {
    std::string key;
    int line = 0, first = 0, last = 0;
  };
  std::vector<Position> positions;  // in the order read
};

// Reads the deck BE3.DAT of the working directory into `s` and `deck`; throws RunError at the
// first fault with the message a run gives. Output units are opened on the null device only,
// and `s` is sized for the arrays the readers fill alone (the grid check still asks for the
// memory of the run).
void check_deck(Domain& s, CheckedDeck& deck);

std::string deck_summary(const Domain& s, const CheckedDeck& deck);
std::string deck_json(const Domain& s, const CheckedDeck& deck);

// `quelm --check [--json]`: prints the summary (or JSON) on stdout with the deck's warnings and
// a warning of what in the folder would stop a run at its start, and returns 0; or prints the
// first error on stderr and returns 1.
int run_deck_check(bool json);

}  // namespace quelm::inline QUELM_PRECISION_NS
