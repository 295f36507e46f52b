// The one simulation state of a run: arrays sized once at start-up from the grid of the deck
// (size_state) and scalars that exist for the whole run. Readers fill it, the time step
// updates it in place, and nothing is allocated per step.
// Grid arrays are indexed 1-based (I, J, K): I column (x), J row (y), K layer (z, 1 at the top).
// Names are those under which the reports label the quantities.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "state/block_array.h"
#include "state/capacities.h"
#include "state/change_places.h"
#include "state/pressure_arrays.h"
#include "state/run_history.h"
#include "state/run_record.h"
#include "state/sweep_cache.h"
#include "state/transport_arrays.h"

namespace quelm::inline QUELM_PRECISION_NS {

struct Domain;

// What the state is sized for. A run sizes every array, the transport's only when the deck read
// the microbial section (KMIC 1 at start-up: a later data period cannot switch the transport on
// without it). A deck check sizes only the arrays the readers fill.
struct StateSizing {
  bool microbial = true;  // the nutrient and microbe transport's work area
  bool solving = true;    // the arrays of the time step; false: the readers' arrays alone
};

// Sizes every array and work area of the state for NX x NY x NZ blocks and kMaxWells wells,
// all values zero (KFAC one); the memory estimate is state_bytes. Called once per run, when the
// grid and switch records have been read. Both read the one list of the state's arrays and
// their extents (kStateArrays, state/state_sizing.cpp): an array added to the state is added
// there.
void size_state(Domain& s, int nx, int ny, int nz, StateSizing what = {});
// Bytes the arrays and work areas of a grid of NX x NY x NZ blocks take: what size_state
// allocates for it.
double state_bytes(int nx, int ny, int nz, StateSizing what = {});

// The memory this process can still take and the limit that sets it: the smallest of the
// machine's available memory (MemAvailable), the room left under the cgroup's memory limit
// (v2 memory.max, v1 memory.limit_in_bytes) and under the address-space and data limits
// (RLIMIT_AS, RLIMIT_DATA), or the smaller cap set for testing (the fuzz harness keeps its
// grids small with it). The largest double where none can be told.
struct MemoryRoom {
  double bytes = 0;
  const char* limit = "";  // which limit: "available memory", "the address-space limit", ...
};
MemoryRoom memory_room();
void set_memory_cap_for_testing(double bytes);  // 0: no cap

using Grid = BlockArray3<real>;
using IntGrid = BlockArray3<int>;
using FaceX = Array3<real>;          // TX(I): face between I-1 and I, NX+1 x NY x NZ
using FaceY = Array3<real>;          // TY(J): face between J-1 and J, NX x NY+1 x NZ
using FaceZ = BlockArray3<real>;     // TZ(K): face between K-1 and K, NX x NY x NZ+1
using ConcGrid = BlockArray3<real>;  // NX x NY x 2 NZ: K' = (c-1) NZ + K
using PerWell = Array1<real>;
using PerWellInt = Array1<int>;
using PerCompletion = Array2<real>;  // (well, absolute layer K)

// A table of up to 40 rows; columns share the abscissa `x`.
struct RockFluidTable {
  int n = 0;                               // NSAT
  std::array<real, kMaxTableRows> SAT{};   // saturation, fraction (abscissa)
  std::array<real, kMaxTableRows> KRO{};   // oil relative permeability
  std::array<real, kMaxTableRows> KRW{};   // water relative permeability
  std::array<real, kMaxTableRows> KRG{};   // gas relative permeability
  std::array<real, kMaxTableRows> PCOW{};  // oil-water capillary pressure, psi
  std::array<real, kMaxTableRows> PCGO{};  // gas-oil capillary pressure, psi
};
struct OilTable {
  int n = 0;                                 // NOIL
  std::array<real, kMaxTableRows> P{};       // psia (abscissa)
  std::array<real, kMaxTableRows> MUO{};     // cp
  std::array<real, kMaxTableRows> BO{};      // RB/STB
  std::array<real, kMaxTableRows> RSO{};     // SCF/STB x 0.17809 as stored
  std::array<real, kMaxTableRows> DBODP{};   // 1/psi, backward difference in row r
  std::array<real, kMaxTableRows> DRSODP{};  // per psi
};
struct WaterTable {
  int n = 0;                                 // NWAT
  std::array<real, kMaxTableRows> P{};       // psia
  std::array<real, kMaxTableRows> MUW{};     // cp
  std::array<real, kMaxTableRows> BW{};      // RB/STB
  std::array<real, kMaxTableRows> RSW{};     // SCF/STB x 0.17809 as stored
  std::array<real, kMaxTableRows> DBWDP{};   // per psi
  std::array<real, kMaxTableRows> DRSWDP{};  // per psi
};
struct GasTable {
  int n = 0;                                // NGAS
  std::array<real, kMaxTableRows> P{};      // psia
  std::array<real, kMaxTableRows> MUG{};    // cp
  std::array<real, kMaxTableRows> BG{};     // RB/SCF basis of the deck
  std::array<real, kMaxTableRows> CR{};     // rock compressibility, 1/psi
  std::array<real, kMaxTableRows> DBGDP{};  // per psi
};

// Listing intervals and their next-step counters (first run-control record).
struct Listings {
  int lsor_interval = 0;            // convergence-message interval, steps
  int coefficient_interval = 0;     // pressure-coefficient listing interval, steps
  int block_property_interval = 0;  // block-property listing interval, steps
  int transmissibility_switch = 0;  // listing switch of the transmissibility computation
  int debug = 0;                    // mobility and saturation-update listings when non-zero
  int next_lsor = 0;                // next convergence-message step
  int next_coefficient = 0;         // next coefficient-listing step
  int next_block_property = 0;      // next block-property listing step
};

struct Domain {
  // ---- Clock and run control of the time loop ----
  std::array<char, 12> REPORTNAME{};   // printed-report file name (deck record 1)
  std::array<char, 12> SUMMARYNAME{};  // summary-table file name (deck record 2)
  std::array<char, 80> TITLE{};        // title read before DTSUM; kept, not used
  std::array<char, 80> RUNTITLE{};     // run title of section 2 (report box, summary heading)
  real TIME = 0;                       // days, time at the start of the current step
  real TEND = 0;                       // days, TIME + DELT of the step being taken
  real TCHANGE = 0;                    // days, time at which the next data period is read
  real DELT = 0;                       // days, step size of the step being taken
  real DELTLAST = 0;                   // days, size of the last accepted step
  int N = 0;                           // step counter, 1 on the first step
  int NLAST = 0;                       // NSTEPMAX + 1
  int NREPEAT = 0;                     // repeats of the current step
  real RDELT = 0;                      // 1/day, 1/DELT of the attempt
  real GRAV = real(0.0034722222);      // psi per (lb/ft3 x ft), 1/288
  real CBBL = real(0.1780944);         // barrels per cubic foot
  real DTSUM = 0;                      // days between summary lines
  real TSUM = 0;                       // days, time of the next summary line
  real TREFRESH = 0;  // transmissibility-refresh marker; 2.0 once any KFAC exceeds 1

  // ---- Option switches (section 3; KMIC again in every data period) ----
  int KSNAP = 0;                     // 1: oil-saturation snapshot files
  int KZERO = 0;                     // 1: vertical-transmissibility zeroing records present
  int KRST = 0;                      // 1: restart deck at the end of the run
  int KMIC = 0;                      // 1: microbial system on
  std::array<char, 2> SNAPPREFIX{};  // snapshot file prefix
  real SNAPINTERVAL = 0;             // days between snapshots
  int NSNAP = 1;                     // number of the next snapshot file

  // ---- Recurrent data of the current period ----
  int NEWWELLS = 0;  // non-zero: the period read a new well definition
  int NSTEP = 0;     // period length in units of DELT0
  int WELLREP = 0;   // non-zero: well report every step
  int STEPREP = 0;   // non-zero: printed report after every step
  int PRINT_P = 0, PRINT_SO = 0, PRINT_SW = 0, PRINT_SG = 0, PRINT_PBUB = 0, PRINT_CONC = 0;
  real DELT0 = 0;        // days, step size at the start of the period
  real DTMIN = 0;        // days
  real DTMAX = 0;        // days
  int periods_read = 0;  // data periods read so far

  // ---- Deck line counters (restart writer) ----
  int deck_lines = 0;  // deck lines before the initial-conditions section
  int ic_lines = 0;    // lines of the initial-conditions section

  // ---- Grid geometry ----
  int NX = 0, NY = 0, NZ = 0;  // blocks in x, y, z
  BlockShape shape;            // the shape of every block array: linear index of (I, J, K)
  Grid DX, DY, DZ;             // ft, block length, width, thickness
  Array2<real> ELTOP;          // ft (depth) of each column top
  Grid ELEV;                   // ft (depth) of each block midpoint

  // ---- Rock ----
  // VP holds the porosity PHI (fraction) from the deck until the first step turns it into the
  // pore volume (ft3) in the same storage; use PHI() while it is porosity.
  Grid VP;
  Grid& PHI() { return VP; }
  const Grid& PHI() const { return VP; }
  Grid PHIO;        // fraction, porosity as given by the input codes (before modifications)
  Grid KX, KY, KZ;  // md
  real PVTOT = 0;   // ft3, total pore volume before the node modifications

  // ---- Transmissibility ----
  Grid A1, A2, A3;  // md ft, directional conductance factors
  FaceX TX;         // transmissibility of the x faces
  FaceY TY;
  FaceZ TZ;
  // The interior faces the deck set by hand (TZ zeroing, TX/TY/TZ modifications), filled at
  // start-up: the refresh for clogging recomputes interior faces and must keep them.
  struct FaceOverride {
    int direction = 0;  // 0 TX, 1 TY, 2 TZ
    long index = 0;     // place in TX, TY or TZ
    real value = 0;     // ft3/day/psi, the deck's value
    real clean = 0;     // ft3/day/psi, the value computed from the clean rock (0: kept as set)
  };
  std::vector<FaceOverride> face_overrides;

  // ---- Tables and fluid constants ----
  RockFluidTable rockfluid;
  OilTable oil;
  WaterTable water;
  GasTable gas;
  real PBINIT = 0;                    // psia, initial bubble point
  real MUOSLP = 0;                    // cp/psi above the bubble point
  real BOSLP = 0;                     // 1/psi above the bubble point
  real RSOSLP = 0;                    // per psi above the bubble point (stored units)
  real PTABMAX = 0;                   // psia, table end pressure
  int PBFIX = 0;                      // 1: bubble points held fixed
  real RHOO = 0, RHOW = 0, RHOG = 0;  // lb/ft3 at stock-tank or standard conditions
  real SOR = 0;                       // residual oil saturation
  real SWR = 0;                       // irreducible water saturation

  // ---- Initial conditions and main state ----
  int PINIT = 0, SINIT = 0;        // initialisation codes
  Grid P;                          // psia
  Grid SO, SW, SG;                 // fractions
  Grid PBUB;                       // psia, bubble point
  Grid POLD, SOOLD, SWOLD, SGOLD;  // start-of-step copies

  // ---- Run control and solver ----
  Listings listings;
  int NSTEPMAX = 0;
  real DTINC = 0, DTDEC = 0;      // step growth and reduction factors
  real TIMEMAX = 0;               // days
  real WORLIM = 0;                // STB/STB
  real GORLIM = 0;                // SCF/STB
  real PAVGMIN = 0, PAVGMAX = 0;  // psia
  int METHOD = 0;                 // solution method code (echo only)
  int MITR = 0;                   // maximum LSOR iterations
  real OMEGA = 0;                 // LSOR over-relaxation factor, re-estimated and carried over
  real TOL = 0;                   // psi
  real TOL1 = 0;                  // OMEGA re-estimate tolerance
  real DSMAX = 0;                 // maximum saturation change per step
  real DPMAX = 0;                 // psi, maximum pressure change per step

  // ---- Step control ----
  real DPCHG = 0;  // psi, largest |pressure change| of the last attempt
  real DSCHG = 0;  // largest |saturation change| of the last attempt

  // ---- Fluid books ----
  Grid BOB, BWB, BGB;  // block formation volume factors at the latest evaluation
  Grid CT;             // 1/psi, total compressibility
  // Start-of-step copies of VP, BOB, BWB, BGB and CT, restored for a repeated attempt.
  Grid VPOLD, BOBOLD, BWBOLD, BGBOLD, CTOLD;
  Array2<real> FIPL;  // (K, c): initial oil, water (MMSTB), solution, free gas (BSCF)
  real OIPI = 0, WIPI = 0, SGIPI = 0, FGIPI = 0;  // initial totals, same units
  real SUMO = 0, SUMW = 0;                        // ft3 stock-tank sums of the latest sweep
  real SUMFG = 0, SUMDG = 0;                      // SCF free and dissolved gas sums
  real VPTOT = 0;                                 // ft3, pore volume at the latest evaluation
  real OIP = 0, WIP = 0;                          // STB
  real FGIP = 0, DGIP = 0, GIP = 0;               // MSCF
  real OIP0 = 0, WIP0 = 0, GIP0 = 0;              // start-of-step STB, STB, MSCF
  real DNP = 0, DWP = 0, DWI = 0;                 // STB of the step (DWI positive)
  real DGP = 0, DGI = 0;                          // MSCF of the step (DGI negative)
  real CUMO = 0, CUMW = 0, CUMWI = 0;             // STB
  real CUMG = 0, CUMGI = 0;                       // MSCF (CUMGI negative)
  real PVINJ = 0;                                 // pore volumes injected
  real QORATE = 0, QWRATE = 0, QWIRATE = 0;       // STB/D
  real QGRATE = 0, QGIRATE = 0;                   // MSCF/D
  real WOR = 0;                                   // STB/STB
  real GOR = 0;                                   // MSCF/STB
  real CWOR = 0;                                  // STB/STB
  real CGOR = 0;                                  // SCF/STB
  real PAVG = 0, PAVGPREV = 0;                    // psia
  real MBO = 0, MBW = 0, MBG = 0;                 // percent

  // ---- Saturation update: water flux per unit area, ft/day, positive toward +I, +J, +K ----
  Grid VWX, VWY, VWZ;

  // ---- Wells ----
  int NVW = 0;                              // wells in use
  std::vector<std::array<char, 5>> WELLID;  // well w at WELLID[w-1]
  PerWellInt IW, JW, KTOP, NLAY, WTYPE;
  PerWell QOSP, QWSP, QGSP, QTSP;  // STB/D, STB/D, MCF/D, RB/D
  Array2<real> CINJ;               // mg/ml injected nutrient, microbe
  PerCompletion BHFP;              // psia, specified
  PerCompletion PID;               // productivity index
  PerCompletion BHFPC;             // psia, computed; -1 for pressure-specified wells
  PerCompletion LAMO, LAMW, LAMG;  // 1/cp phase mobilities of the completion block
  PerCompletion TMOB;              // rate-allocation mobility
  PerCompletion GHEAD;             // psi, gravity head below the top completion
  PerCompletion CUMOW;             // MSTB
  PerCompletion CUMWW;             // MSTB
  PerCompletion CUMGW;             // MMCF
  IntGrid BLKWELL;                 // well completed in the block (0: none)
  Grid QOB, QWB;                   // stock-tank ft3/day (STB/D x 5.615), production positive
  Grid QGB;                        // SCF/day, production positive
  Grid QOBP, QWBP, QGBP;           // completion-block rates of the last accepted step

  // ---- Pressure equation ----
  Grid AW, AE, AS, AN, AT, AB;              // ft3/day/psi neighbour coefficients
  Grid E;                                   // diagonal
  Grid B;                                   // ft3/day right-hand side
  Grid GO, GW, GG;                          // ft3/day explicit gravity-capillary inflows
  Grid RHSQ;                                // ft3/day source and explicit-flux part of B
  Grid TLOW, TLOE, TLOS, TLON, TLOT, TLOB;  // oil face transmissibility-mobility products
  Grid TLWW, TLWE, TLWS, TLWN, TLWT, TLWB;  // water face products

  // ---- Microbial constants ----
  bool microbial_read = false;  // the parameter section was read at start-up
  real RHOMIC = 0;              // mg/ml microbe density (the concentration unit)
  real YIELD = 0;               // cell yield coefficient
  real GASNUT = 0;              // ft3 of gas per (mg/ml x ft3) of nutrient consumed
  real KCLOG = 0;               // 1/day
  real KDECLOG = 0;             // 1/day
  real DECLEXP = 0;             // declogging exponent
  real PHITHR = 0;              // declogging threshold, fraction
  real PERMFAC = 0;             // permeability-porosity reduction factor
  real KDECAY = 0;              // 1/day
  real KHALF = 0;               // mg/ml
  real MUMAX = 0;               // 1/day
  real CHEMO = 0;               // chemotactic coefficient
  real ALPHAL = 0, ALPHAT = 0;  // ft dispersivities
  real TUMBLE = 0;              // ft2/day
  Array2<real> DISP;            // ft2/day (direction x,y,z; component 1 nutrient, 2 microbe)

  // ---- Microbial state ----
  ConcGrid C;  // mg/ml; CNUT(I,J,K) = C(I,J,K), CMIC(I,J,K) = C(I,J,NZ+K)
  real& CNUT(int i, int j, int k) { return C(i, j, k); }
  real& CMIC(int i, int j, int k) { return C(i, j, NZ + k); }
  real CNUT(int i, int j, int k) const { return C(i, j, k); }
  real CMIC(int i, int j, int k) const { return C(i, j, NZ + k); }
  Grid PHIRED;  // fraction of bulk volume taken by retained microbes
  Grid KFAC;    // permeability reduction factor (1 when the run starts)
  Grid QGMIC;   // SCF/day microbial gas source, negative for generation

  // ---- Solver arrays, listing captures and the run's record ----
  PressureArrays pressure_arrays;      // pressure solve: face-term properties, eliminations
  TransportArrays transport_arrays;    // nutrient and microbe systems and their solves
  LargestChangePlaces change_places;   // blocks of the report's largest changes
  SweepListing sweep_listing;          // what the last saturation sweep showed its listings
  SweepCache sweep_cache;              // the last saturation sweep's look-ups
  RunEnding run_ending;                // why and at which step the time loop ended
  WholeRunBooks books;                 // whole-run fluid books (STB, MSCF)
  PressureSolverRecord solver_record;  // convergence of the accepted steps' pressure solves
  CloggedInjectors clogged_injectors;  // rate injectors stopped by clogging, for the driver
  TransportBooks transport_books;      // nutrient and microbe books of the microbial steps
  RunHistory history;                  // the history record and when it is written

  // A deck check: the grid record sizes the arrays the readers fill, and no others.
  bool sized_for_check = false;

  // Sized for the grid of 50 x 1 x 2 blocks until the deck's grid record sizes it.
  Domain() { size_state(*this, kStartNX, kStartNY, kStartNZ); }
};

}  // namespace quelm::inline QUELM_PRECISION_NS
