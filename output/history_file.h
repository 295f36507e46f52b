// The history file: one CSV record per accepted step (or every n-th), every value in the
// shortest text that reads back to the same value, the header naming each column with its
// unit. The values are gathered in the state's RunHistory, in the column order below.
#pragma once

#include "recordio/recordio.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// The columns of the run as a whole; the wells' columns follow, kHistoryWellColumns per well.
enum HistoryColumn : int {
  kHistStep,
  kHistTime,
  kHistStepSize,
  kHistPoreVolumes,
  kHistAveragePressure,
  kHistPressureDifference,
  kHistKfacAverage,
  kHistKfacLargest,
  kHistOilInPlace,
  kHistWaterInPlace,
  kHistGasInPlace,
  kHistOilBalance,
  kHistWaterBalance,
  kHistGasBalance,
  kHistNutrientSolution,
  kHistNutrientInjected,
  kHistNutrientProduced,
  kHistNutrientConsumed,
  kHistNutrientEndTerms,
  kHistNutrientVolume,
  kHistNutrientCut,
  kHistNutrientError,
  kHistNutrientErrorPercent,
  kHistMicrobeSolution,
  kHistMicrobeRetained,
  kHistMicrobeInjected,
  kHistMicrobeProduced,
  kHistMicrobeGrown,
  kHistMicrobeDecayed,
  kHistMicrobeDeposited,
  kHistMicrobeReleased,
  kHistMicrobeEndTerms,
  kHistMicrobeVolume,
  kHistMicrobeCut,
  kHistMicrobeRetention,
  kHistMicrobeError,
  kHistMicrobeErrorPercent,
  kHistMicrobialGasRate,
  kHistMicrobialGas,
  kHistFixedColumns
};

// Per well, after the run's columns, in this order.
enum HistoryWellColumn : int {
  kWellBottomHolePressure,
  kWellOilRate,
  kWellWaterRate,
  kWellGasRate,
  kWellOilCumulative,
  kWellWaterCumulative,
  kWellGasCumulative,
  kWellNutrientConcentration,
  kWellMicrobeConcentration,
  kWellNutrientMass,
  kWellMicrobeMass,
  kHistoryWellColumns
};

// Place of a well's column among the values (well from 1).
constexpr int history_well_column(int well, int column) {
  return kHistFixedColumns + (well - 1) * kHistoryWellColumns + column;
}

// The header line of the wells the state holds now (remembered as the header's well set).
void write_history_header(Domain& s, recordio::OutputUnit& out);
// The record of the values gathered last; a header first when the well set has changed.
void write_history_record(Domain& s, recordio::OutputUnit& out);

}  // namespace quelm::inline QUELM_PRECISION_NS
