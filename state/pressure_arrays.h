// The pressure solve's arrays kept in the simulation state (sized with the grid).
#pragma once

#include <array>
#include <vector>

#include "state/capacities.h"

namespace quelm::inline QUELM_PRECISION_NS {

inline constexpr int kBlockFaces = 6;  // west, east, south, north, top, bottom

// Grids of more than one row or more than two layers solve the pressure equation by x-z slices
// (J fixed) eliminated whole; the others by x lines.
inline bool solved_by_slices(int ny, int nz) {
  return ny > 1 || nz > 2;
}

// Fluid and rock-fluid properties of one block at its own start-of-step state. Each is a real,
// held widened to double: the face terms read them in double.
struct FaceTermProperties {
  double RSO = 0, MUO = 0, RSW = 0, MUW = 0, MUG = 0;
  double PCOW = 0, PCGO = 0;
  double RHOOB = 0, RHOWB = 0, RHOGB = 0;  // phase densities at block conditions, lb/ft3
  double KRO = 0, KRW = 0, KRG = 0;        // at the block's own SO, SW, SG
};

// What the mobility listing shows of one block: face mobilities and products per phase.
struct MobilityCapture {
  std::array<real, kBlockFaces> lamo{}, lamw{}, lamg{};
  std::array<real, kBlockFaces> tlo{}, tlw{}, tlg{};
};

struct PressureArrays {
  std::vector<FaceTermProperties> props;  // by the grid's linear index
  std::vector<MobilityCapture> faces;     // filled when the debug listing is on
  // The elimination of every x line of the pressure equation, by the grid's linear index: the
  // pivots W and the ratios Q, formed on a solve's first iteration and kept for the others
  // (the coefficients of a line do not change between iterations).
  std::vector<real> line_w, line_q;
  // The band elimination of every x-z slice when the grid is solved by slices. A slice's rows
  // are its blocks with the layer fastest, row (I-1) NZ + K-1, so the band's half-width is NZ;
  // each row keeps 2 NZ + 1 entries, columns row - NZ to row + NZ: the multipliers left of the
  // diagonal, the eliminated row right of it and the reciprocal pivot on it. Slice J starts at
  // (J-1) NX NZ (2 NZ + 1). Formed on a solve's first iteration and kept for the others.
  std::vector<double> slice_band;
  std::vector<double> slice_x;  // one slice's right-hand side, then its solution (NX NZ)
  // The pressure-resolution measure's faces that carry flow, three per block at most.
  struct ResolutionFace {
    double steps = 0;  // |P difference| in spacings of the run's real at the face
    double flow = 0;   // ft3/day, |coefficient x P difference|
    double dp = 0;     // psi, |P difference|
    double p = 0;      // psia, the larger block pressure
  };
  std::vector<ResolutionFace> resolution_faces;
};

}  // namespace quelm::inline QUELM_PRECISION_NS
