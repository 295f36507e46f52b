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
#include "state/driver_work.h"
#include "state/microbial_work.h"
#include "state/output_work.h"
#include "state/pressure_work.h"

namespace quelm {

struct Domain;

// Sizes every array and work area of the state for NX x NY x NZ blocks and kMaxWells wells,
// all values zero (KFAC one); the memory estimate is state_bytes. Called once per run, when the
// grid record has been read.
void size_state(Domain& s, int nx, int ny, int nz);
// Bytes the arrays and work areas of a grid of NX x NY x NZ blocks take.
double state_bytes(int nx, int ny, int nz);
// Physical memory of the machine in bytes (the largest double where it cannot be told), or
// the smaller cap set for testing (the fuzz harness keeps its grids small with it).
double memory_bytes();
void set_memory_cap_for_testing(double bytes);  // 0: no cap

using Grid = BlockArray3<float>;
using IntGrid = BlockArray3<int>;
using FaceX = Array3<float>;          // TX(I): face between I-1 and I, NX+1 x NY x NZ
using FaceY = Array3<float>;          // TY(J): face between J-1 and J, NX x NY+1 x NZ
using FaceZ = BlockArray3<float>;     // TZ(K): face between K-1 and K, NX x NY x NZ+1
using ConcGrid = BlockArray3<float>;  // NX x NY x 2 NZ: K' = (c-1) NZ + K
using PerWell = Array1<float>;
using PerWellInt = Array1<int>;
using PerCompletion = Array2<float>;  // (well, absolute layer K)

// A table of up to 40 rows; columns share the abscissa `x`.
struct RockFluidTable {
  int n = 0;                                // NSAT
  std::array<float, kMaxTableRows> SAT{};   // saturation, fraction (abscissa)
  std::array<float, kMaxTableRows> KRO{};   // oil relative permeability
  std::array<float, kMaxTableRows> KRW{};   // water relative permeability
  std::array<float, kMaxTableRows> KRG{};   // gas relative permeability
  std::array<float, kMaxTableRows> PCOW{};  // oil-water capillary pressure, psi
  std::array<float, kMaxTableRows> PCGO{};  // gas-oil capillary pressure, psi
};
struct OilTable {
  int n = 0;                                  // NOIL
  std::array<float, kMaxTableRows> P{};       // psia (abscissa)
  std::array<float, kMaxTableRows> MUO{};     // cp
  std::array<float, kMaxTableRows> BO{};      // RB/STB
  std::array<float, kMaxTableRows> RSO{};     // SCF/STB x 0.17809 as stored
  std::array<float, kMaxTableRows> DBODP{};   // 1/psi, backward difference in row r
  std::array<float, kMaxTableRows> DRSODP{};  // per psi
};
struct WaterTable {
  int n = 0;                                  // NWAT
  std::array<float, kMaxTableRows> P{};       // psia
  std::array<float, kMaxTableRows> MUW{};     // cp
  std::array<float, kMaxTableRows> BW{};      // RB/STB
  std::array<float, kMaxTableRows> RSW{};     // SCF/STB x 0.17809 as stored
  std::array<float, kMaxTableRows> DBWDP{};   // per psi
  std::array<float, kMaxTableRows> DRSWDP{};  // per psi
};
struct GasTable {
  int n = 0;                                 // NGAS
  std::array<float, kMaxTableRows> P{};      // psia
  std::array<float, kMaxTableRows> MUG{};    // cp
  std::array<float, kMaxTableRows> BG{};     // RB/SCF basis of the deck
  std::array<float, kMaxTableRows> CR{};     // rock compressibility, 1/psi
  std::array<float, kMaxTableRows> DBGDP{};  // per psi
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
  // ---- Clock and driver (run control of the time loop) ----
  std::array<char, 12> REPORTNAME{};   // printed-report file name (deck record 1)
  std::array<char, 12> SUMMARYNAME{};  // summary-table file name (deck record 2)
  std::array<char, 80> TITLE{};        // title read before DTSUM; kept, not used
  std::array<char, 80> RUNTITLE{};     // run title of section 2 (report box, summary heading)
  float TIME = 0;                      // days, time at the start of the current step
  float TEND = 0;                      // days, TIME + DELT of the step being taken
  float TCHANGE = 0;                   // days, time at which the next data period is read
  float DELT = 0;                      // days, step size of the step being taken
  float DELTLAST = 0;                  // days, size of the last accepted step
  int N = 0;                           // step counter, 1 on the first step
  int NLAST = 0;                       // NSTEPMAX + 1
  int NREPEAT = 0;                     // repeats of the current step
  float RDELT = 0;                     // 1/day, 1/DELT of the attempt
  float GRAV = 0.0034722222f;          // psi per (lb/ft3 x ft), 1/288
  float CBBL = 0.1780944f;             // barrels per cubic foot
  float DTSUM = 0;                     // days between summary lines
  float TSUM = 0;                      // days, time of the next summary line
  float TREFRESH = 0;  // transmissibility-refresh marker; 2.0 once any KFAC exceeds 1

  // ---- Option switches (section 3; KMIC again in every data period) ----
  int KSNAP = 0;                     // 1: oil-saturation snapshot files
  int KZERO = 0;                     // 1: vertical-transmissibility zeroing records present
  int KRST = 0;                      // 1: restart deck at the end of the run
  int KMIC = 0;                      // 1: microbial system on
  std::array<char, 2> SNAPPREFIX{};  // snapshot file prefix
  float SNAPINTERVAL = 0;            // days between snapshots
  int NSNAP = 1;                     // number of the next snapshot file

  // ---- Recurrent data of the current period ----
  int NEWWELLS = 0;  // non-zero: the period read a new well definition
  int NSTEP = 0;     // period length in units of DELT0
  int WELLREP = 0;   // non-zero: well report every step
  int STEPREP = 0;   // non-zero: printed report after every step
  int PRINT_P = 0, PRINT_SO = 0, PRINT_SW = 0, PRINT_SG = 0, PRINT_PBUB = 0, PRINT_CONC = 0;
  float DELT0 = 0;       // days, step size at the start of the period
  float DTMIN = 0;       // days
  float DTMAX = 0;       // days
  int periods_read = 0;  // data periods read so far

  // ---- Deck line counters (restart writer) ----
  int deck_lines = 0;  // deck lines before the initial-conditions section
  int ic_lines = 0;    // lines of the initial-conditions section

  // ---- Grid geometry ----
  int NX = 0, NY = 0, NZ = 0;  // blocks in x, y, z
  Grid DX, DY, DZ;             // ft, block length, width, thickness
  Array2<float> ELTOP;         // ft (depth) of each column top
  Grid ELEV;                   // ft (depth) of each block midpoint

  // ---- Rock ----
  // VP holds the porosity PHI (fraction) from the deck until the first step turns it into the
  // pore volume (ft3) in the same storage; use PHI() while it is porosity.
  Grid VP;
  Grid& PHI() { return VP; }
  const Grid& PHI() const { return VP; }
  Grid PHIO;        // fraction, porosity as given by the input codes (before modifications)
  Grid KX, KY, KZ;  // md
  float PVTOT = 0;  // ft3, total pore volume before the node modifications

  // ---- Transmissibility ----
  Grid A1, A2, A3;  // md ft, directional conductance factors
  FaceX TX;         // transmissibility of the x faces
  FaceY TY;
  FaceZ TZ;

  // ---- Tables and fluid constants ----
  RockFluidTable rockfluid;
  OilTable oil;
  WaterTable water;
  GasTable gas;
  float PBINIT = 0;                    // psia, initial bubble point
  float MUOSLP = 0;                    // cp/psi above the bubble point
  float BOSLP = 0;                     // 1/psi above the bubble point
  float RSOSLP = 0;                    // per psi above the bubble point (stored units)
  float PTABMAX = 0;                   // psia, table end pressure
  int PBFIX = 0;                       // 1: bubble points held fixed
  float RHOO = 0, RHOW = 0, RHOG = 0;  // lb/ft3 at stock-tank or standard conditions
  float SOR = 0;                       // residual oil saturation
  float SWR = 0;                       // irreducible water saturation

  // ---- Initial conditions and main state ----
  int PINIT = 0, SINIT = 0;        // initialisation codes
  Grid P;                          // psia
  Grid SO, SW, SG;                 // fractions
  Grid PBUB;                       // psia, bubble point
  Grid POLD, SOOLD, SWOLD, SGOLD;  // start-of-step copies

  // ---- Run control and solver ----
  Listings listings;
  int NSTEPMAX = 0;
  float DTINC = 0, DTDEC = 0;      // step growth and reduction factors
  float TIMEMAX = 0;               // days
  float WORLIM = 0;                // STB/STB
  float GORLIM = 0;                // SCF/STB
  float PAVGMIN = 0, PAVGMAX = 0;  // psia
  int METHOD = 0;                  // solution method code (echo only)
  int MITR = 0;                    // maximum LSOR iterations
  float OMEGA = 0;                 // LSOR over-relaxation factor, re-estimated and carried over
  float TOL = 0;                   // psi
  float TOL1 = 0;                  // OMEGA re-estimate tolerance
  float DSMAX = 0;                 // maximum saturation change per step
  float DPMAX = 0;                 // psi, maximum pressure change per step

  // ---- Step control ----
  float DPCHG = 0;  // psi, largest |pressure change| of the last attempt
  float DSCHG = 0;  // largest |saturation change| of the last attempt

  // ---- Fluid books ----
  Grid BOB, BWB, BGB;  // block formation volume factors at the latest evaluation
  Grid CT;             // 1/psi, total compressibility
  Array2<float> FIPL;  // (K, c): initial oil, water (MMSTB), solution, free gas (BSCF)
  float OIPI = 0, WIPI = 0, SGIPI = 0, FGIPI = 0;  // initial totals, same units
  float SUMO = 0, SUMW = 0;                        // ft3 stock-tank sums of the latest sweep
  float SUMFG = 0, SUMDG = 0;                      // SCF free and dissolved gas sums
  float VPTOT = 0;                                 // ft3, pore volume at the latest evaluation
  float OIP = 0, WIP = 0;                          // STB
  float FGIP = 0, DGIP = 0, GIP = 0;               // MSCF
  float OIP0 = 0, WIP0 = 0, GIP0 = 0;              // start-of-step STB, STB, MSCF
  float DNP = 0, DWP = 0, DWI = 0;                 // STB of the step (DWI positive)
  float DGP = 0, DGI = 0;                          // MSCF of the step (DGI negative)
  float CUMO = 0, CUMW = 0, CUMWI = 0;             // STB
  float CUMG = 0, CUMGI = 0;                       // MSCF (CUMGI negative)
  float PVINJ = 0;                                 // pore volumes injected
  float QORATE = 0, QWRATE = 0, QWIRATE = 0;       // STB/D
  float QGRATE = 0, QGIRATE = 0;                   // MSCF/D
  float WOR = 0;                                   // STB/STB
  float GOR = 0;                                   // MSCF/STB
  float CWOR = 0;                                  // STB/STB
  float CGOR = 0;                                  // SCF/STB
  float PAVG = 0, PAVGPREV = 0;                    // psia
  float MBO = 0, MBW = 0, MBG = 0;                 // percent

  // ---- Saturation update: water flux per unit area, ft/day, positive toward +I, +J, +K ----
  Grid VWX, VWY, VWZ;

  // ---- Wells ----
  int NVW = 0;                              // wells in use
  std::vector<std::array<char, 5>> WELLID;  // well w at WELLID[w-1]
  PerWellInt IW, JW, KTOP, NLAY, WTYPE;
  PerWell QOSP, QWSP, QGSP, QTSP;  // STB/D, STB/D, MCF/D, RB/D
  Array2<float> CINJ;              // mg/ml injected nutrient, microbe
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
  bool microbial_read = false;   // the parameter section was read at start-up
  float RHOMIC = 0;              // lb/ft3 microbe density
  float YIELD = 0;               // cell yield coefficient
  float GASNUT = 0;              // ft3/lb gas produced by nutrient
  float KCLOG = 0;               // 1/day
  float KDECLOG = 0;             // 1/day
  float DECLEXP = 0;             // declogging exponent
  float PHITHR = 0;              // declogging threshold, fraction
  float PERMFAC = 0;             // permeability-porosity reduction factor
  float KDECAY = 0;              // 1/day
  float KHALF = 0;               // mg/ml
  float MUMAX = 0;               // 1/day
  float CHEMO = 0;               // chemotactic coefficient
  float ALPHAL = 0, ALPHAT = 0;  // ft dispersivities
  float TUMBLE = 0;              // ft2/day
  Array2<float> DISP;            // ft2/day (direction x,y,z; component 1 nutrient, 2 microbe)

  // ---- Microbial state ----
  ConcGrid C;  // mg/ml; CNUT(I,J,K) = C(I,J,K), CMIC(I,J,K) = C(I,J,NZ+K)
  float& CNUT(int i, int j, int k) { return C(i, j, k); }
  float& CMIC(int i, int j, int k) { return C(i, j, NZ + k); }
  float CNUT(int i, int j, int k) const { return C(i, j, k); }
  float CMIC(int i, int j, int k) const { return C(i, j, NZ + k); }
  Grid PHIRED;  // fraction of bulk volume taken by retained microbes
  Grid KFAC;    // permeability reduction factor (1 when the run starts)
  Grid QGMIC;   // SCF/day microbial gas source, negative for generation

  // ---- Subsystem work areas (listing captures, solver work) ----
  pressure::Work pressure_work;
  microbial::Work microbial_work;
  output::Work output_work;
  driver::Work driver_work;

  // Sized for the grid of 50 x 1 x 2 blocks until the deck's grid record sizes it.
  Domain() { size_state(*this, kStartNX, kStartNY, kStartNZ); }
};

}  // namespace quelm
