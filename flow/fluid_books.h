// Fluids in place, production totals and material balances; block properties.
#pragma once

#include "properties/table_lookup.h"
#include "recordio/recordio.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Properties of block (i,j,k) at pressure p (SweptProperties: the state header state/sweep_cache.h,
// where the sweep keeps one per block).
struct TableAxes;
void evaluate_block_properties(const Domain& s, int i, int j, int k, real p, SweptProperties& out);
// The same with the table abscissae prepared once for a sweep, for the block of index c, without
// the total compressibility CT (the sweep forms it with the new saturations).
void evaluate_block_properties(const Domain& s, const TableAxes& axes, long c, real p,
                               SweptProperties& out);
// SW cw + SG cg + SO co + CR with the block's current saturations (inline, as the next one:
// the saturation sweep calls both for every block).
inline real block_total_compressibility(const Domain& s, long c, const SweptProperties& props) {
  return static_cast<real>(double(s.SW[c]) * props.cw + double(s.SG[c]) * props.cg +
                           double(s.SO[c]) * props.co + double(props.CR));
}
// The block of index c joins the fluids-in-place sums.
inline void add_block_to_sums(Domain& s, long c, real rso, real rsw) {
  const double vp = s.VP[c];
  const real a = static_cast<real>(double(s.SO[c]) / s.BOB[c]);
  const real b = static_cast<real>(double(s.SW[c]) / s.BWB[c]);
  s.SUMO = static_cast<real>(s.SUMO + vp * a);
  s.SUMW = static_cast<real>(s.SUMW + vp * b);
  s.SUMFG = static_cast<real>(s.SUMFG + double(s.SG[c]) * vp / s.BGB[c]);
  s.SUMDG = static_cast<real>(s.SUMDG + (double(rsw) * b + double(rso) * a) * vp);
}
void compute_initial_fluids_in_place(Domain& s);
// The block-property lines (when the listing interval is not zero) and the layer and total
// initial fluid volumes, as left by compute_initial_fluids_in_place.
void write_initial_fluids_in_place(const Domain& s, recordio::OutputUnit& report);
void update_fluids_in_place(Domain& s);
void accumulate_step_totals(Domain& s, real deltlast, real cbbl);
// The block record (I, J, K and eight values) shared by the books and the update listings.
const recordio::Format& block_record_format();
// One line of the block-property listing.
void write_block_property_line(const Domain& s, int i, int j, int k, recordio::OutputUnit& report);
// Block-property listing of all blocks (loop step 29).
void write_block_property_listing(const Domain& s, recordio::OutputUnit& report);

}  // namespace quelm::inline QUELM_PRECISION_NS
