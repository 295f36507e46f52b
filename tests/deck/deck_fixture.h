// A tiny-deck fixture for the reader tests: the deck text is written to a scratch folder as
// BE3.DAT and opened on the deck unit, the printed report goes to REPORT.OUT beside it, and the
// state starts as a fresh Domain that a test may pre-set with the sections read before.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "deck/deck.h"
#include "recordio/recordio.h"
#include "recordio/run_error.h"
#include "state/run_files.h"
#include "state/simulation_state.h"
#include "support/test_support.h"

namespace quelm::deck_test {

// Report lines as the printed report holds them: each line ended by CR LF.
inline std::string report_lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// `n` empty report lines.
inline std::string blank_lines(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "\r\n";
  return out;
}

// Deck lines joined with LF, each line ended.
inline std::string deck_text(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

class DeckTest : public ::testing::Test {
 protected:
  // Writes `text` as BE3.DAT, opens it on the deck unit and opens the report.
  void open_deck(const std::string& text) {
    dir.write("BE3.DAT", text);
    files.deck.open(deck_path(), recordio::Status::kOld);
    files.report.open((dir.path() / "REPORT.OUT").string(), recordio::Status::kUnknown);
    files.summary.open((dir.path() / "SUMMARY.OUT").string(), recordio::Status::kUnknown);
  }

  // A fresh state and the units reopened on a new deck (for a table of cases in one test).
  void restart(const std::string& text) {
    s = Domain();
    files.deck.close();
    files.report.close();
    files.summary.close();
    open_deck(text);
  }

  // Everything written to the report so far.
  std::string report() {
    files.report.flush();
    return dir.read("REPORT.OUT");
  }

  std::string deck_path() const { return (dir.path() / "BE3.DAT").string(); }

  // The message of a refusal found at physical deck line `line`.
  std::string at_line(int line, const std::string& what) const {
    return deck_path() + " line " + std::to_string(line) + ": " + what;
  }

  // The RunError message that `call` throws, or "no error".
  static std::string error_of(const std::function<void()>& call) {
    try {
      call();
    } catch (const RunError& e) {
      return e.what();
    }
    return "no error";
  }

  // A grid of nx x 1 x nz blocks of one size, as the geometry reader would leave it.
  void set_grid(int nx, int nz, float dx, float dy, float dz) {
    s.NX = nx;
    s.NY = 1;
    s.NZ = nz;
    for (int k = 1; k <= nz; ++k)
      for (int i = 1; i <= nx; ++i) {
        s.DX(i, 1, k) = dx;
        s.DY(i, 1, k) = dy;
        s.DZ(i, 1, k) = dz;
      }
  }

  // One permeability everywhere (md), in all three directions.
  void set_permeability(float kx, float ky, float kz) {
    for (int k = 1; k <= s.NZ; ++k)
      for (int i = 1; i <= s.NX; ++i) {
        s.KX(i, 1, k) = kx;
        s.KY(i, 1, k) = ky;
        s.KZ(i, 1, k) = kz;
      }
  }

  quelm::testing::ScratchDir dir;
  Domain s;
  RunFiles files;
};

}  // namespace quelm::deck_test
