// Not yet built.
#include "driver/fluid_books.h"
#include "driver/saturation.h"
#include "driver/step_control.h"
namespace quelm {
// Definitions that do no work: the state stays unchanged and nothing is written to an output unit.
// accept_or_repeat answers true and check_stopping_rules answers 0 whatever the state holds.
// evaluate_block_properties leaves its output argument as the caller set it, so the caller must
// not expect fresh values there.
void choose_step_size(Domain&) {}
void measure_step_changes(Domain&) {}
bool accept_or_repeat(Domain&) { return true; }
int check_stopping_rules(const Domain&) { return 0; }
void write_stopping_message(int, recordio::OutputUnit&) {}
void evaluate_block_properties(const Domain&, int, int, int, float, BlockProperties&) {}
void add_block_to_sums(Domain&, int, int, int, float, float) {}
void compute_initial_fluids_in_place(Domain&) {}
void write_initial_fluids_in_place(const Domain&, recordio::OutputUnit&) {}
void update_fluids_in_place(Domain&) {}
void accumulate_step_totals(Domain&, float, float) {}
void write_block_property_listing(const Domain&, recordio::OutputUnit&) {}
void update_saturations(Domain&) {}
void write_update_listing(const Domain&, recordio::OutputUnit&) {}
void remove_isolated_gas(Domain&) {}
void track_bubble_points(Domain&) {}
void write_old_new_listing(const Domain&, recordio::OutputUnit&) {}
}  // namespace quelm
