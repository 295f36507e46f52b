// Run title, grid size, option switches, snapshot options, block sizes with their node
// modifications, column-top elevations and the block midpoint elevations.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "deck/array_echo.h"
#include "deck/deck.h"
#include "deck/deck_io.h"
#include "deck/output_names.h"
#include "output/well_report.h"
#include "recordio/run_error.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

using deck::CodedArray;
using deck::Layout;
using deck::RowFormat;
using recordio::Format;

// Group order DX, DY, DZ.
// clang-format off
const CodedArray kBlockSizes[3] = {
    {{"DX",
      Format("(/,/,T15,'********GRID BLOCK LENGTH (DX) DISTRIBUTION********',/)"),
      Format("(/,/,T15,'********GRID BLOCK LENGTH (DX) NODE MODIFICATIONS','**********',/,/,T15,'     I    J    K         NEW DX VALUE')"),
      RowFormat::kBlockSize},
     Format("(T15,'GRID BLOCK LENGTH (DX) IS INITIALLY',' SET AT',F10.4,' FOR ALL NODES',/,/)"),
     Format("(T15,'GRID SIZE (DX) IN COLUMN',I5,' IS INITIALLY SET AT',F8.2,' FOR ALL NODES',/)"),
     Layout::kByColumn},
    {{"DY",
      Format("(/,/,T15,'********GRID BLOCK WIDTH  (DY) DISTRIBUTION********',/)"),
      Format("(/,/,T15,'********GRID BLOCK WIDTH  (DY) NODE MODIFICATIONS','**********',/,/,T15,'     I    J    K         NEW DY VALUE')"),
      RowFormat::kBlockSize},
     Format("(T15,'GRID BLOCK WIDTH  (DY) IS INITIALLY',' SET AT',F10.4,' FOR ALL NODES',/,/)"),
     Format("(T15,'GRID SIZE (DY) IN ROW   ',I5,' IS INITIALLY SET AT',F8.2,' FOR ALL NODES',/)"),
     Layout::kByRow},
    {{"DZ",
      Format("(/,/,T15,'********GRID BLOCK DEPTH  (DZ) DISTRIBUTION********',/)"),
      Format("(/,/,T15,'********GRID BLOCK DEPTH  (DZ) NODE MODIFICATIONS','**********',/,/,T15,'     I    J    K         NEW DZ VALUE')"),
      RowFormat::kBlockSize},
     Format("(T15,'GRID BLOCK DEPTH  (DZ) IS INITIALLY',' SET AT',F10.4,' FOR ALL NODES',/,/)"),
     Format("(T15,'GRID SIZE (DZ) IN LAYER ',I5,' IS INITIALLY SET AT',F8.2,' FOR ALL NODES',/)"),
     Layout::kByLayer},
};
// clang-format on

Grid& block_size(Domain& s, int n) {
  // The numbering must match the order of kBlockSizes, because callers use one index for both. Any
  // n other than 0 or 1 selects DZ.
  return n == 0 ? s.DX : n == 1 ? s.DY : s.DZ;
}

// The printed indices bound the grid: I and J in three digits, the layer header's K in two.
void require_grid_size(const Domain& s, const RunFiles& files) {
  if (s.NX < 1 || s.NX > kMaxNX)
    throw files.deck.error("expected NX from 1 to " + std::to_string(kMaxNX) + ", found " +
                           std::to_string(s.NX));
  if (s.NY < 1 || s.NY > kMaxNY)
    throw files.deck.error("expected NY from 1 to " + std::to_string(kMaxNY) + ", found " +
                           std::to_string(s.NY));
  if (s.NZ < 1 || s.NZ > kMaxNZ)
    throw files.deck.error("expected NZ from 1 to " + std::to_string(kMaxNZ) + ", found " +
                           std::to_string(s.NZ));
}

// Within them, the arrays of the run (the transport's only with KMIC 1 at start-up) must fit in
// the memory the process can take; checked before any array is sized, the refusal naming the
// grid record at `grid_line`.
void require_grid_memory(const Domain& s, const RunFiles& files, int grid_line) {
  const double need = state_bytes(s.NX, s.NY, s.NZ, {.microbial = s.KMIC == 1});
  const MemoryRoom room = memory_room();
  if (need <= room.bytes) return;
  char text[64];
  std::snprintf(text, sizeof text, "%.1f GB", need / 1e9);
  char avail[96];
  std::snprintf(avail, sizeof avail, "%.1f GB, %s", room.bytes / 1e9, room.limit);
  throw RunError(files.deck.name() + " line " + std::to_string(grid_line) +
                 ": expected a grid whose arrays fit in memory (" + avail + "), found " +
                 std::to_string(s.NX) + " x " + std::to_string(s.NY) + " x " +
                 std::to_string(s.NZ) + " blocks needing " + text);
}

// Block sizes divide the geometric factors, the transmissibilities and the pore volumes.
void require_positive_block_sizes(Domain& s, const RunFiles& files) {
  for (int n = 0; n < 3; ++n) {
    const Grid& a = block_size(s, n);
    for (int k = 1; k <= s.NZ; ++k)
      for (int j = 1; j <= s.NY; ++j)
        for (int i = 1; i <= s.NX; ++i)
          if (!(a(i, j, k) > 0))
            throw files.deck.error(std::string("expected ") + kBlockSizes[n].text.name +
                                   " above 0 in block (" + std::to_string(i) + "," +
                                   std::to_string(j) + "," + std::to_string(k) + "), found " +
                                   deck::real_text(a(i, j, k)));
  }
}

// Midpoint depth of every block: half its thickness below the thicknesses above it, counted
// from the top of its column.
void compute_midpoint_elevations(Domain& s) {
  std::vector<real> depth(static_cast<std::size_t>(s.NX) * static_cast<std::size_t>(s.NY));
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        real& d = depth[static_cast<std::size_t>((i - 1) + s.NX * (j - 1))];
        s.ELEV(i, j, k) = to_real(double(s.DZ(i, j, k)) * 0.5 + double(d) + double(s.ELTOP(i, j)));
        d = to_real(double(s.DZ(i, j, k)) + double(d));
      }
}

void read_block_sizes(Domain& s, RunFiles& files) {
  deck::skip_title(files, "grid", s.deck_lines);
  std::array<int, 3> codes{};
  deck::read_values(
      files,
      {{"DX input code", codes[0]}, {"DY input code", codes[1]}, {"DZ input code", codes[2]}},
      s.deck_lines);
  for (int n = 0; n < 3; ++n) {
    deck::read_coded_array(s, files, block_size(s, n), kBlockSizes[n], codes[n]);
    deck::write_gap(files);
  }
}

void read_block_size_modifications(Domain& s, RunFiles& files) {
  Grid* const arrays[3] = {&s.DX, &s.DY, &s.DZ};
  deck::read_group_modifications(s, files, "grid", kBlockSizes, arrays);
  require_positive_block_sizes(s, files);
}

void read_elevations(Domain& s, RunFiles& files) {
  deck::skip_title(files, "grid", s.deck_lines);
  int code = 0;
  deck::read_values(files, {{"elevation code", code}}, s.deck_lines);
  if (code == 1) {
    for (int j = 1; j <= s.NY; ++j)
      deck::read_values(
          files, {{"ELTOP", std::span<real>(&s.ELTOP(1, j), static_cast<std::size_t>(s.NX))}},
          s.deck_lines);
  } else {
    real top = 0;
    deck::read_values(files, {{"ELTOP", top}}, s.deck_lines);
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) s.ELTOP(i, j) = top;
  }
  // Taken from the modified thicknesses.
  compute_midpoint_elevations(s);
  files.report.write(QFMT("(/,/,T15,'********** NODE MIDPOINT ELEVATIONS **********',/)"));
  deck::write_layers(s, files, deck::view(s.ELEV, s.NX, s.NY, s.NZ), RowFormat::kBlockSize);
}

}  // namespace

void read_grid_geometry(Domain& s, RunFiles& files) {
  deck::read_title(files, "grid", s.RUNTITLE, s.deck_lines);
  files.report.write(QFMT("(T24,82('*'),/,T24,('*'),T105,('*'),/,T24,('*'),40A2,T105,('*'),/"
                          ",T24,('*'),T105,('*'),/,T24,82('*'),/,/)"),
                     {recordio::Arg::items(s.RUNTITLE.data(), 2, 40)});
  write_summary_heading(s, files.summary);

  deck::read_values(files, {{"NX", s.NX}, {"NY", s.NY}, {"NZ", s.NZ}}, s.deck_lines);
  require_grid_size(s, files);
  const int grid_line = files.deck.line();

  // The switches decide what is sized: the transport's arrays only for KMIC 1.
  deck::skip_title(files, "switches", s.deck_lines);
  deck::read_values(files,
                    {{"KSNAP", s.KSNAP}, {"KZERO", s.KZERO}, {"KRST", s.KRST}, {"KMIC", s.KMIC}},
                    s.deck_lines);
  require_grid_memory(s, files, grid_line);
  const int nx = s.NX, ny = s.NY, nz = s.NZ;
  size_state(s, nx, ny, nz, {.microbial = s.KMIC == 1, .solving = !s.sized_for_check});
  if (s.KSNAP == 1) read_snapshot_options(s, files);

  read_block_sizes(s, files);
  read_block_size_modifications(s, files);
  read_elevations(s, files);
}

void read_snapshot_options(Domain& s, RunFiles& files) {
  deck::skip_title(files, "snapshots", s.deck_lines);
  s.deck_lines += files.deck.read(
      QFMT("(A2)"), {recordio::Target::text("the snapshot prefix", s.SNAPPREFIX.data(), 2)});
  deck::check_snapshot_prefix(files, s.SNAPPREFIX);
  // A snapshot is opened for writing over any file of its name: it must never be an output.
  for (const std::array<char, 12>* field : {&s.REPORTNAME, &s.SUMMARYNAME}) {
    const std::string name = name_of(*field);
    if (is_snapshot_name(name, s.SNAPPREFIX))
      throw files.deck.error(
          "expected a snapshot prefix whose snapshot files cannot overwrite the output file \"" +
          name + "\", found \"" + std::string(s.SNAPPREFIX.data(), 2) + "\"");
  }
  deck::read_values(files, {{"snapshot interval", s.SNAPINTERVAL}}, s.deck_lines);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
