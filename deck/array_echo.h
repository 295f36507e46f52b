// Code-driven array input and its echo, shared by the block sizes (DX, DY, DZ), the rock
// properties (PHI, KX, KY, KZ) and the transmissibility modifications (TX, TY, TZ). Each array
// is a row of a descriptor table holding its report texts and row format; the routines here
// read the records that the array's input code selects, the node modifications, and print the
// distributions. Every record read advances s.deck_lines by the physical lines it consumed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "recordio/recordio.h"
#include "state/run_files.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS::deck {

// Row formats of the distributions (one per kind of quantity).
enum class RowFormat : std::uint8_t {
  kBlockSize,         // ft, no decimals: DX, DY, DZ, ELEV
  kPorosity,          // four decimals
  kPermeability,      // md, two decimals
  kTransmissibility,  // one decimal
};
const recordio::Format& row_format(RowFormat row);

// How an array's code-zero and code-positive records are laid out in the deck.
enum class Layout : std::uint8_t {
  kByColumn,      // DX: one value per column; rows of layer 1 copied to the lower layers
  kByRow,         // DY: one value per row; column records of layer 1 copied to the lower layers
  kByLayer,       // DZ, PHI: one value per layer; rows of every layer
  kPermeability,  // as kByLayer; code 2 and above give one record per layer for every row
};

// Texts of an array that takes node modifications and prints distributions.
struct ArrayText {
  const char* name;               // "DX", names the array in refusals
  recordio::Format distribution;  // heading of a distribution and of a reprint
  recordio::Format modification;  // heading of the node modifications
  RowFormat row;
};

// An array read by input code.
struct CodedArray {
  ArrayText text;
  recordio::Format uniform;    // code negative: the one value for all blocks
  recordio::Format per_index;  // code zero: one line per column, row or layer
  Layout layout;
};

// A 1-based real array of any capacity, with the index range that node modifications may
// address (the in-use grid, or for a face array the faces that exist).
struct ArrayView {
  real* base = nullptr;
  int ni = 0, nj = 0;  // capacity strides
  int imax = 0, jmax = 0, kmax = 0;
  real& operator()(int i, int j, int k) const {
    return base[(i - 1) + ni * ((j - 1) + nj * (k - 1))];
  }
};

inline ArrayView view(Array3<real>& a, int imax, int jmax, int kmax) {
  return ArrayView{a.v.data(), a.ni, a.nj, imax, jmax, kmax};
}
inline ArrayView view(BlockArray3<real>& a, int imax, int jmax, int kmax) {
  return ArrayView{a.v.data(), a.ni(), a.nj(), imax, jmax, kmax};
}

// The "(/,/)" record that opens a uniform value and closes every array's block.
void write_gap(RunFiles& files);

// Per layer K = 1..NZ the layer header and per row J = 1..NY the NX values of `a`.
void write_layers(const Domain& s, RunFiles& files, const ArrayView& a, RowFormat row);

// The distribution heading of `t`, then the layers of `a`.
void write_distribution(const Domain& s, RunFiles& files, const ArrayView& a, const ArrayText& t);

// Reads the records that `code` selects for array `a` and echoes them (without the closing
// "(/,/)", which the caller writes).
void read_coded_array(Domain& s, RunFiles& files, Grid& a, const CodedArray& c, int code);

// Refuses a negative modification count read for `what` in the last record.
void require_count(const RunFiles& files, const std::string& what, int count);

// Writes the modification heading, then reads `count` records I, J, K, value, each stored at
// once and echoed with the stored value. A record whose block lies outside a's index range is
// refused.
void read_node_modifications(Domain& s, RunFiles& files, const ArrayView& a, const ArrayText& t,
                             int count);

// The node-modification section of a group of coded arrays (block sizes, rock properties): a
// title card opening `section` of the deck, one count per array and the reprint switch, then for
// each array with a count its records and, when the switch is 1, its distribution printed again.
void read_group_modifications(Domain& s, RunFiles& files, std::string_view section,
                              std::span<const CodedArray> group, std::span<Grid* const> arrays);

}  // namespace quelm::inline QUELM_PRECISION_NS::deck
