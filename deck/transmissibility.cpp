// Inter-block transmissibilities from block sizes, permeabilities and the clogging reduction
// factor KFAC, and the start-up deck part: vertical-transmissibility zeroing and the
// transmissibility node modifications with their print switch.
#include <array>
#include <string>

#include "deck/array_echo.h"
#include "deck/deck.h"
#include "deck/deck_io.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

using deck::ArrayText;
using deck::RowFormat;
using recordio::Format;

// Order TX, TY, TZ.
// clang-format off
const ArrayText kFaces[3] = {
    {"TX",
     Format("(/,/,T15,'**********TRANSMISSIBILITY (TX) DISTRIBUTION','**********',/)"),
     Format("(/,/,T15,'**********TRANSMISSIBILITY (TX) NODE MODIFICATIONS','**********',/,/,T15,'     I    J    K         NEW TX VALUE')"),
     RowFormat::kTransmissibility},
    {"TY",
     Format("(/,/,T15,'**********TRANSMISSIBILITY (TY) DISTRIBUTION','**********',/)"),
     Format("(/,/,T15,'**********TRANSMISSIBILITY (TY) NODE MODIFICATIONS','**********',/,/,T15,'     I    J    K         NEW TY VALUE')"),
     RowFormat::kTransmissibility},
    {"TZ",
     Format("(/,/,T15,'**********TRANSMISSIBILITY (TZ) DISTRIBUTION','**********',/)"),
     Format("(/,/,T15,'**********TRANSMISSIBILITY (TZ) NODE MODIFICATIONS','**********',/,/,T15,'     I    J    K         NEW TZ VALUE')"),
     RowFormat::kTransmissibility},
};
// clang-format on

// md ft2 / ft / cp to ft3/day/psi, a constant of the run's real.
const double kDarcy = double(real(0.012656));

// Series combination of the half-block conductances `a` (block before the face, size `da`)
// and `b` (block after it, size `db`). Two closed half-blocks give a closed face, not 0/0.
real series(real a, real da, real b, real db) {
  if (a == 0 && b == 0) return 0;
  return to_real(kDarcy * double(a) * double(b) /
                 (double(a) * double(db) + double(da) * double(b)));
}

// The faces that exist for each array: TX from 1 to NX+1 in I, TY in J, TZ in K.
deck::ArrayView face_view(Domain& s, int n) {
  switch (n) {
    case 0:
      return deck::view(s.TX, s.NX + 1, s.NY, s.NZ);
    case 1:
      return deck::view(s.TY, s.NX, s.NY + 1, s.NZ);
    default:
      return deck::view(s.TZ, s.NX, s.NY, s.NZ + 1);
  }
}

void require_in(const RunFiles& files, const char* what, int value, int max) {
  if (value < 1 || value > max)
    throw files.deck.error(std::string("expected ") + what + " from 1 to " + std::to_string(max) +
                           ", found " + std::to_string(value));
}

void close_interface_column(Domain& s, int i, int k) {
  for (int j = 1; j <= s.NY; ++j) s.TZ(i, j, k) = 0;
}

// The interior face value of direction D (0 x, 1 y, 2 z) at (I, J, K): the series combination
// of the half-blocks on either side. Inlined into the face loops, which run at every step once
// clogging has begun.
template <int D>
[[gnu::always_inline]] inline real computed_face(const Domain& s, int i, int j, int k) {
  if constexpr (D == 0)
    return series(s.A1(i - 1, j, k), s.DX(i - 1, j, k), s.A1(i, j, k), s.DX(i, j, k));
  else if constexpr (D == 1)
    return series(s.A2(i, j - 1, k), s.DY(i, j - 1, k), s.A2(i, j, k), s.DY(i, j, k));
  else
    return series(s.A3(i, j, k - 1), s.DZ(i, j, k - 1), s.A3(i, j, k), s.DZ(i, j, k));
}

// Calls fn(i, j, k) for every interior face of direction D, the faces between two blocks.
template <int D, typename Fn>
void for_interior_faces(const Domain& s, Fn fn) {
  for (int k = D == 2 ? 2 : 1; k <= s.NZ; ++k)
    for (int j = D == 1 ? 2 : 1; j <= s.NY; ++j)
      for (int i = D == 0 ? 2 : 1; i <= s.NX; ++i) fn(i, j, k);
}

// After the deck's zeroing and modifications: every interior face whose value is no longer the
// computed one is noted with the computed clean-rock value, so that the refresh for clogging
// reduces a hand-set face with its blocks instead of replacing it.
template <int D>
void record_face_overrides(Domain& s) {
  const deck::ArrayView t = face_view(s, D);
  for_interior_faces<D>(s, [&](int i, int j, int k) {
    const real clean = computed_face<D>(s, i, j, k);
    const real value = t(i, j, k);
    if (value != clean) s.face_overrides.push_back({D, &t(i, j, k) - t.base, value, clean});
  });
}

template <int D>
void compute_faces(Domain& s) {
  const deck::ArrayView t = face_view(s, D);
  for_interior_faces<D>(s, [&](int i, int j, int k) { t(i, j, k) = computed_face<D>(s, i, j, k); });
}

}  // namespace

void compute_transmissibility(Domain& s) {
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        real fx = 1, fy = 1, fz = 1;
        const double dx = s.DX(i, j, k), dy = s.DY(i, j, k), dz = s.DZ(i, j, k);
        // Interior blocks between neighbours of other sizes; exactly 1 on a uniform grid.
        if (1 < i && i < s.NX)
          fx = to_real(4.0 * dx /
                       (2.0 * dx + double(s.DX(i + 1, j, k)) + double(s.DX(i - 1, j, k))));
        if (1 < j && j < s.NY)
          fy = to_real(4.0 * dy /
                       (double(s.DY(i, j - 1, k)) + double(s.DY(i, j + 1, k)) + 2.0 * dy));
        if (1 < k && k < s.NZ)
          fz = to_real(4.0 * dz /
                       (double(s.DZ(i, j, k - 1)) + double(s.DZ(i, j, k + 1)) + 2.0 * dz));
        real a1 = to_real(dy * dz * double(s.KX(i, j, k)) * double(fx));
        real a2 = to_real(double(s.KY(i, j, k)) * dz * dx * double(fy));
        real a3 = to_real(dy * double(s.KZ(i, j, k)) * dx * double(fz));
        // Retained microbes reduce the conductance of the block on every side.
        const real kfac = s.KFAC(i, j, k);
        if (kfac > 1) {
          a1 = to_real(double(a1) / double(kfac));
          a2 = to_real(double(a2) / double(kfac));
          a3 = to_real(double(a3) / double(kfac));
        }
        s.A1(i, j, k) = a1;
        s.A2(i, j, k) = a2;
        s.A3(i, j, k) = a3;
      }

  // Interior faces only: the outer faces keep what they hold (zero unless modified).
  compute_faces<0>(s);
  compute_faces<1>(s);
  compute_faces<2>(s);

  // A refresh keeps the deck's hand-set faces: a closed face stays closed, a modified one takes
  // its share of the reduced computed value (or its own value where the rock gives none).
  if (s.TREFRESH > 1)
    for (const Domain::FaceOverride& o : s.face_overrides) {
      real& t = face_view(s, o.direction).base[o.index];
      t = o.clean != 0 ? to_real(double(o.value) / double(o.clean) * double(t)) : o.value;
    }
}

void zero_vertical_transmissibility(Domain& s, RunFiles& files) {
  deck::skip_title(files, "transmissibility", s.deck_lines);
  int mode = 0;
  int count = 0;
  deck::read_values(files, {{"zeroing mode", mode}}, s.deck_lines);
  deck::read_values(files, {{"zeroing count", count}}, s.deck_lines);
  deck::require_count(files, "TZ zeroing records", count);
  for (int n = 0; n < count; ++n) {
    int k = 0;
    if (mode == 1) {
      // The whole interface between layers K-1 and K is closed.
      deck::read_values(files, {{"K of a TZ zeroing", k}}, s.deck_lines);
      require_in(files, "K of a TZ zeroing", k, s.NZ + 1);
      for (int i = 1; i <= s.NX; ++i) close_interface_column(s, i, k);
      continue;
    }
    // The interface is closed under the listed columns only.
    int columns = 0;
    deck::read_values(files, {{"K of a TZ zeroing", k}, {"zeroing column count", columns}},
                      s.deck_lines);
    require_in(files, "K of a TZ zeroing", k, s.NZ + 1);
    deck::require_count(files, "TZ zeroing columns", columns);
    for (int m = 0; m < columns; ++m) {
      int i = 0;
      deck::read_values(files, {{"I of a TZ zeroing", i}}, s.deck_lines);
      require_in(files, "I of a TZ zeroing", i, s.NX);
      close_interface_column(s, i, k);
    }
  }
}

void read_transmissibility_modifications(Domain& s, RunFiles& files) {
  if (s.KZERO == 1) zero_vertical_transmissibility(s, files);

  deck::skip_title(files, "transmissibility", s.deck_lines);
  std::array<int, 3> counts{};
  int print = 0;
  deck::read_values(files,
                    {{"TX modification count", counts[0]},
                     {"TY modification count", counts[1]},
                     {"TZ modification count", counts[2]},
                     {"print switch", print}},
                    s.deck_lines);
  for (int n = 0; n < 3; ++n)
    deck::require_count(files, std::string(kFaces[n].name) + " modifications", counts[n]);
  for (int n = 0; n < 3; ++n) {
    const deck::ArrayView a = face_view(s, n);
    if (counts[n] != 0) deck::read_node_modifications(s, files, a, kFaces[n], counts[n]);
    // Printed whatever the count; the ranges are those of the blocks, I, J, K = 1..NX, NY, NZ.
    if (print == 1) deck::write_distribution(s, files, a, kFaces[n]);
  }
  s.face_overrides.clear();
  record_face_overrides<0>(s);
  record_face_overrides<1>(s);
  record_face_overrides<2>(s);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
