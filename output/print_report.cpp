// The recurring part of the printed report: the boxed summary block of a step, the maps of the
// grid arrays the period asks for, and the closing line. Every value but the largest changes is
// computed elsewhere and only formatted here.
#include <cmath>
#include <span>

#include "output/layouts.h"
#include "output/output.h"
#include "state/report_formats.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

using recordio::Format;
using recordio::OutputUnit;

// The largest signed change of one array and the block where it was found.
struct LargestChange {
  real value = 0;
  BlockPosition& at;

  // Strictly larger in magnitude only: on a tie the block met first (K, J, I order) stays.
  void offer(real change, int i, int j, int k) {
    if (std::fabs(change) > std::fabs(value)) {
      value = change;
      at = {i, j, k};
    }
  }
};

real change(real now, real before) {
  return static_cast<real>(double(now) - double(before));
}

// One map: what it holds and in what unit, its heading, the per-layer header or not, the row
// format and where a row starts.
struct MapDescriptor {
  const char* name;  // the array's name, as the toolkit knows the map
  const char* label;
  const char* unit;
  const Format& heading;
  const Format& row;
  bool layer_headers;
  const real* (*row_start)(const Domain& s, int j, int k);
};

const Format& kLayerHeader = formats::layer_header();
const Format kPressureRow{"(5X,20F6.0)"};
const Format kSaturationRow{"(5X,20F6.3)"};

const real* pressure_row(const Domain& s, int j, int k) {
  return &s.P(1, j, k);
}
const real* oil_row(const Domain& s, int j, int k) {
  return &s.SO(1, j, k);
}
const real* water_row(const Domain& s, int j, int k) {
  return &s.SW(1, j, k);
}
const real* gas_row(const Domain& s, int j, int k) {
  return &s.SG(1, j, k);
}
const real* bubble_row(const Domain& s, int j, int k) {
  return &s.PBUB(1, j, k);
}
const real* nutrient_row(const Domain& s, int j, int k) {
  return &s.C(1, j, k);
}
const real* microbe_row(const Domain& s, int j, int k) {
  return &s.C(1, j, s.NZ + k);
}
const real* phired_row(const Domain& s, int j, int k) {
  return &s.PHIRED(1, j, k);
}

void write_map(const Domain& s, const MapDescriptor& map, OutputUnit& report) {
  report.write(map.heading);
  for (int k = 1; k <= s.NZ; ++k) {
    if (map.layer_headers) report.write(kLayerHeader, k);
    for (int j = 1; j <= s.NY; ++j)
      report.write(map.row, std::span<const real>(map.row_start(s, j, k), s.NX));
  }
}

// A state map with the selector that asks for it; the four main maps always print at step 1.
struct StateMap {
  MapDescriptor map;
  int Domain::*selector;
  bool at_first_step;
};

const Format kPressureHeading{"(/,/,T15,'***** RESERVOIR PRESSURE DISTRIBUTION *****',/)"};
const Format kOilHeading{"(/,/,T15,'*********  OIL SATURATION  *********',/)"};
const Format kWaterHeading{"(/,/,T15,'******** WATER SATURATION *********',/)"};
const Format kGasHeading{"(/,/,T15,'*********  GAS SATURATION  *********',/)"};
const Format kBubbleHeading{"(/,/,T15,'***** BUBBLE POINT PRESSURE DISTRIBUTION *****',/)"};

const StateMap kStateMaps[] = {
    {{"P", "pressure", "psia", kPressureHeading, kPressureRow, true, pressure_row},
     &Domain::PRINT_P,
     true},
    {{"SO", "oil saturation", "fraction", kOilHeading, kSaturationRow, true, oil_row},
     &Domain::PRINT_SO,
     true},
    {{"SW", "water saturation", "fraction", kWaterHeading, kSaturationRow, true, water_row},
     &Domain::PRINT_SW,
     true},
    {{"SG", "gas saturation", "fraction", kGasHeading, kSaturationRow, true, gas_row},
     &Domain::PRINT_SG,
     true},
    {{"PBUB", "bubble-point pressure", "psia", kBubbleHeading, kPressureRow, true, bubble_row},
     &Domain::PRINT_PBUB,
     false},
};

const Format kConcentrationRow{"(1X,11F11.3)"};
const Format kNutrientHeading{"(/,/,T5,'=== NUTRIENT CONCENTRATION (MG/ML) ===',/)"};
const Format kMicrobeHeading{"(/,/,T5,'=== MICROBE CONCENTRATION (MG/ML) ===',/)"};
const Format kPhiredHeading{"(/,/,T5,'=== POROSITY REDUCTION (FRACTION) ===',/)"};
const Format kPhiredRow{"(1X,11F11.4)"};

// Concentration maps carry no layer headers: the layers of a component follow one another.
const MapDescriptor kConcentrationMaps[] = {
    {"CNUT", "nutrient concentration", "mg/ml", kNutrientHeading, kConcentrationRow, false,
     nutrient_row},
    {"CMIC", "microbe concentration", "mg/ml", kMicrobeHeading, kConcentrationRow, false,
     microbe_row},
    {"PHIRED", "porosity reduction", "fraction", kPhiredHeading, kPhiredRow, false, phired_row},
};

void write_summary_block(Domain& s, int n, real step, OutputUnit& report) {
  LargestChangePlaces& w = s.change_places;
  LargestChange dp{0, w.dp}, dso{0, w.dso}, dsw{0, w.dsw}, dsg{0, w.dsg};
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        dp.offer(change(s.P(i, j, k), s.POLD(i, j, k)), i, j, k);
        dso.offer(change(s.SO(i, j, k), s.SOOLD(i, j, k)), i, j, k);
        dsw.offer(change(s.SW(i, j, k), s.SWOLD(i, j, k)), i, j, k);
        dsg.offer(change(s.SG(i, j, k), s.SGOLD(i, j, k)), i, j, k);
      }

  // clang-format off
  report.write(formats::box_top());
  report.write(QFMT("(T30,'*',T45,'SUMMARY REPORT: MICROBIAL TRANSPORT            SIMULATION',T98,'*')"));
  report.write(formats::box_bottom());
  report.write(QFMT(layouts::kSummaryBlockPart1),
               s.TIME, n - 1, step, s.PAVG, s.PAVGPREV,
               w.dp.i, w.dp.j, w.dp.k, dp.value,
               w.dso.i, w.dso.j, w.dso.k, dso.value,
               w.dsg.i, w.dsg.j, w.dsg.k, dsg.value,
               w.dsw.i, w.dsw.j, w.dsw.k, dsw.value,
               s.MBO, s.MBG, s.MBW, s.QORATE, s.CUMO, s.QGRATE, s.CUMG, s.QWRATE, s.CUMW);
  // The producing GOR is held in MSCF/STB and shown in SCF/STB.
  const real gor_scf = static_cast<real>(double(s.GOR) * 1000.0);
  report.write(QFMT(layouts::kSummaryBlockPart2),
               s.QGIRATE, s.CUMGI, s.QWIRATE, s.CUMWI, s.WOR, s.CWOR, gor_scf, s.CGOR);
  // clang-format on
}

}  // namespace

void print_report(Domain& s, int n, real step, OutputUnit& report) {
  if (n != 1) write_summary_block(s, n, step, report);
  if (n == 1 && s.PINIT == 0) report.write(QFMT("(/,/,T15,7('*'),' INITIAL ARRAYS ',7('*'),/,/)"));

  for (const StateMap& m : kStateMaps)
    if (s.*m.selector != 0 || (n == 1 && m.at_first_step)) write_map(s, m.map, report);

  if (s.PRINT_CONC != 0) {
    report.write(QFMT("(/,/,T15,'***** CHEMICAL CONCENTRATION DISTRIBUTION *****',/)"));
    for (const MapDescriptor& m : kConcentrationMaps) write_map(s, m, report);
  }

  if (n != 1) report.write(QFMT("(/,/,/,T5,54('*'),'  END OF REPORT  ',54('*'),6(/))"));
}

std::vector<MapLayout> report_map_layouts() {
  std::vector<MapLayout> out;
  for (const StateMap& m : kStateMaps)
    out.push_back({m.map.name, m.map.label, m.map.unit, m.map.heading.text(), m.map.row.text(),
                   m.map.layer_headers});
  for (const MapDescriptor& m : kConcentrationMaps)
    out.push_back({m.name, m.label, m.unit, m.heading.text(), m.row.text(), m.layer_headers});
  return out;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
