// Record layouts of the summary table, the summary blocks, the well report and the maps: the
// writers use these formats, and `quelm --layouts` hands the same ones to the results toolkit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace layouts {

// clang-format off
inline constexpr const char* kWellHeading =
    "(/,/,/,T5,10('*'),' WELL REPORT FOR ALL ACTIVE WELLS ',4X,'ELAPSED TIME =',F11.6,' DAYS FROM BEGINNING OF SIMULATION ',10('*'),/,/)";
inline constexpr const char* kWellColumnHeading =
    "(/,T56,'------ RATE ------',22X,'--- CUMULATIVE ---',/,13X,'WELL LOCATION',4X,'CALC    SPEC    SPEC',4X,'OIL     GAS    WATER    GOR     WOR',5X,'OIL     GAS    WATER',/,14X,'ID',3X,'I  J  K    BHFP    BHFP     PI',3X,'STB/D    MCF/D   STB/D',20X,'MSTB    MMCF    MSTB',/)";
inline constexpr const char* kWellRow =
    "(11X,A5,1X,3I3,2F8.0,F7.3,3F9.0,F7.0,F7.3,3F8.0)";
inline constexpr const char* kWellTotals =
    "(12X,102('-'),/,12X,'TOTALS',31X,3F9.0,14X,3F8.0,/)";
inline constexpr const char* kSummaryTitle =
    "('   QUELM : MICROBIAL TRANSPORT SIMULATOR',/,/,'   SUMMARY REPORT',/)";
inline constexpr const char* kSummaryColumns1 =
    "('                AVE     OIL       CUM     GAS                   CUM      OIL    WATER     CUM      W-O    WATER                  WATER')";
inline constexpr const char* kSummaryColumns2 =
    "('  N     TIME   PRES.    RATE      OIL    RATE                   GAS      REC     RATE    WATER    RATIO    INJ                    INJ')";
inline constexpr const char* kSummaryColumns3 =
    "('       (DAY)   (PSI)   (B/D)     (BBL)  (MCF/D)              (MCF)  (OOIP)    (B/D)    (BBL)    (B/B)   (PV)                   (B/D)',/)";
inline constexpr const char* kSummaryLine =
    "(1X,I6,F8.2,2F8.1,F10.1,F8.1,F8.1,F8.5,F8.1,F10.1,F8.2,F9.4,F10.1,F7.1,F8.3,F8.3)";
inline constexpr const char* kSummaryBlockPart1 =
    "(/,1X,'ELAPSED TIME (DAYS)        =',F9.2,3X,'TIME STEP NUMBER            =',I5,7X,'TIME STEP SIZE (DAYS)       =',F9.2,/,/,1X,'CURRENT AVG RES PRESSURE    =',F9.1,3X,'PREVIOUS AVG RES PRESSURE    =',F9.1,3X,'PRESSURE DPMAX(',I3,',',I3,',',I3,')  =',F9.1,/,1X,'OIL DSMAX(',I3,',',I3,',',I3,')      =',E10.4,3X,'GAS DSMAX(',I3,',',I3,',',I3,')      =',E10.4,3X,'WATER DSMAX(',I3,',',I3,',',I3,')     =',E10.4,/,1X,'OIL MATERIAL BALANCE (%)    =',E10.4,3X,'GAS MATERIAL BALANCE (%)     =',E10.4,3X,'WATER MATERIAL BALANCE (%)   =',E10.4,/,/,1X,'OIL PRODUCTION RATE (STB/D) =',F9.1,3X,'CUM. OIL PRODUCTION (STB)    =',E10.4,/,1X,'GAS PRODUCTION RATE (MSCF/D)=',F9.1,3X,'CUM. GAS PRODUCTION (MSCF)   =',E10.4,/,1X,'WATER PRODUCTION RATE(STB/D)=',F9.1,3X,'CUM. WATER PRODUCTION (STB)  =',E10.4)";
inline constexpr const char* kSummaryBlockPart2 =
    "(/,1X,'GAS INJECTION RATE (MSCF/D) =',F9.1,3X,'CUM. GAS INJECTION (MSCF)    =',E10.4,/,1X,'WATER INJECTION RATE (STB/D)=',F9.1,3X,'CUM. WATER INJECTION (STB)   =',E11.4,/,/,1X,'PRODUCING WOR (STB/STB)     =',F9.3,3X,'CUM. WOR (STB/STB)          =',F9.3,/,1X,'PRODUCING GOR (SCF/STB)     =',F9.0,3X,'CUM. GOR (SCF/STB)          =',F9.0,/,/)";
// clang-format on

// The summary line's values end the record after the injection rate: the statement gives 13.
inline constexpr int kSummaryLineValues = 13;

}  // namespace layouts

// One array map of the printed report, in the order the report prints them.
struct MapLayout {
  const char* name;
  const char* label;  // what the map holds, in words
  const char* unit;   // of its values
  std::string_view heading, row;
  bool layer_headers;  // a "K =" header before each layer
};
std::vector<MapLayout> report_map_layouts();

// Snapshot names listed by --layouts: the name rule for snapshots 1 .. kListedSnapshots.
inline constexpr int kListedSnapshots = 999;

// The JSON document of `quelm --layouts`.
std::string layouts_json();

}  // namespace quelm::inline QUELM_PRECISION_NS
