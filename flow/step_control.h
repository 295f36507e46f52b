// Time-step size control and the stopping rules.
#pragma once

#include "recordio/recordio.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

void choose_step_size(Domain& s);
void measure_step_changes(Domain& s);
// True: accept the attempt. False: DELT has been reduced (and TEND set) for a repeat.
bool accept_or_repeat(Domain& s);
// 0 when no rule fires, else 1 (WOR), 2 (GOR), 3 (minimum pressure), 4 (maximum pressure).
int check_stopping_rules(const Domain& s);
void write_stopping_message(int rule, recordio::OutputUnit& report);

}  // namespace quelm::inline QUELM_PRECISION_NS
