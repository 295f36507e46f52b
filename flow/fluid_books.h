// Fluids in place, production totals and material balances; block properties.
#pragma once

#include "properties/table_lookup.h"
#include "recordio/recordio.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Fluid properties of block (i,j,k) at pressure p: formation volume factors, solution ratios,
// viscosities, compressibilities and the total compressibility CT (the saturation sweep keeps one
// SweptProperties per block, state/sweep_cache.h).
struct TableAxes;
void evaluate_block_properties(const Domain& s, int i, int j, int k, real p, SweptProperties& out);
// The same with the table abscissae prepared once for a sweep, for the block of index c, without
// the total compressibility CT (the sweep forms it with the new saturations).
void evaluate_block_properties(const Domain& s, const TableAxes& axes, long c, real p,
                               SweptProperties& out);
// SW cw + SG cg + SO co + CR with the block's current saturations (inline, as the next one:
// the saturation sweep calls both for every block).
inline real block_total_compressibility(const Domain& s, long c, const SweptProperties& props) {
  return to_real(double(s.SW[c]) * double(props.cw) + double(s.SG[c]) * double(props.cg) +
                 double(s.SO[c]) * double(props.co) + double(props.CR));
}
// The block of index c joins the fluids-in-place sums.
inline void add_block_to_sums(Domain& s, long c, real rso, real rsw) {
  const double vp = s.VP[c];
  const real a = to_real(double(s.SO[c]) / double(s.BOB[c]));
  const real b = to_real(double(s.SW[c]) / double(s.BWB[c]));
  s.SUMO = to_real(double(s.SUMO) + vp * double(a));
  s.SUMW = to_real(double(s.SUMW) + vp * double(b));
  s.SUMFG = to_real(double(s.SUMFG) + double(s.SG[c]) * vp / double(s.BGB[c]));
  s.SUMDG = to_real(double(s.SUMDG) + (double(rsw) * double(b) + double(rso) * double(a)) * vp);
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
// Block-property listing of all blocks, written at each block-property listing step of the run.
void write_block_property_listing(const Domain& s, recordio::OutputUnit& report);

}  // namespace quelm::inline QUELM_PRECISION_NS
