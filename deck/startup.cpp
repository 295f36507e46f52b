// Reading the deck at start-up and at each data period.
#include "deck/startup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string_view>
#include <utility>

#include "deck/deck.h"
#include "deck/deck_io.h"
#include "deck/output_names.h"
#include "deck/period_fields.h"
#include "recordio/recordio.h"
#include "state/report_formats.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

using recordio::Target;

// The fields of record 1 come first in the list, then those of record 2.
constexpr std::size_t kFirstRecordFields =
    static_cast<std::size_t>(std::ranges::count(kPeriodFields, 1, &PeriodField::record));
static_assert(std::ranges::is_sorted(kPeriodFields, {}, &PeriodField::record));

// Every value of both records as a read target, in the order of the list; a value the run does
// not use is read into `unused`.
template <std::size_t... I>
std::array<Target, kPeriodFields.size()> period_targets(Domain& s, real& unused,
                                                        std::index_sequence<I...>) {
  const auto target = [&](const PeriodField& f) {
    if (f.integer != nullptr) return Target(f.name, s.*f.integer);
    if (f.decimal != nullptr) return Target(f.name, s.*f.decimal);
    return Target(f.name, unused);
  };
  return {target(kPeriodFields[I])...};
}

}  // namespace

// Each name is checked right after its record, so that a refusal names its line.
void read_output_names(Domain& s, RunFiles& files) {
  const recordio::Format& name_record = QFMT("(A12)");
  s.deck_lines +=
      files.deck.read(name_record, {Target::text("the report file name", s.REPORTNAME.data(), 12)});
  deck::check_output_name(files, "report", s.REPORTNAME, "");
  const std::string report_name = name_of(s.REPORTNAME);
  s.deck_lines += files.deck.read(
      name_record, {Target::text("the summary file name", s.SUMMARYNAME.data(), 12)});
  deck::check_output_name(files, "summary", s.SUMMARYNAME, report_name);
}

// Start-up steps 4 to 6: the readers in their fixed order, then the run-control records.
void read_initial_data(Domain& s, RunFiles& files) {
  read_grid_geometry(s, files);
  read_rock_properties(s, files);
  s.TREFRESH = 0;
  compute_transmissibility(s);
  read_transmissibility_modifications(s, files);
  read_tables(s, files);
  if (s.KMIC == 1) read_microbial_parameters(s, files);
  read_initial_conditions(s, files);
  read_run_control(s, files);

  files.deck.read_heading(formats::title_card(),
                          {Target::items("the title card", s.TITLE.data(), 2, 40)}, "run_control");
  files.deck.read_list({{"DTSUM", s.DTSUM}});
  s.TSUM = s.DTSUM;

  s.CBBL = real(0.1780944);
  s.GRAV = real(0.0034722222);
  s.NLAST = s.NSTEPMAX + 1;
  s.N = 1;
}

// Loop step 1: the two records of a data period and, when asked for, a new well definition.
void read_data_period(Domain& s, RunFiles& files) {
  real unused = 0;
  const auto targets = period_targets(s, unused, std::make_index_sequence<kPeriodFields.size()>());
  const std::span<const Target> all(targets);
  files.deck.read_list(all.first(kFirstRecordFields));
  ++s.periods_read;
  // From the second period on a zero-length period would clip every later step to zero.
  if (s.periods_read > 1 && s.NSTEP < 1)
    throw files.deck.error("expected NSTEP of at least 1 in a later data period, found " +
                           std::to_string(s.NSTEP));
  // The transport needs the constants of the microbial section, read only at start-up.
  if (s.KMIC == 1 && !s.microbial_read)
    throw files.deck.error(
        "expected KMIC 0: the microbial system cannot be switched on in a data period when the "
        "deck has no microbial parameters (KMIC was not 1 at start-up)");
  files.deck.read_list(all.subspan(kFirstRecordFields));
  if (!(s.DELT0 > 0))
    throw files.deck.error("expected DELT0 above 0, found " + deck::real_text(s.DELT0));
  if (!(s.DTMAX > 0))
    throw files.deck.error("expected DTMAX above 0, found " + deck::real_text(s.DTMAX));
  // A repeated step shrinks toward DTMIN: with DTMIN 0 it would shrink into the denormals,
  // where DTDEC times DELT rounds back to DELT and the step is attempted for ever.
  if (!(s.DTMIN > 0))
    throw files.deck.error("expected DTMIN above 0, found " + deck::real_text(s.DTMIN));
  if (s.NEWWELLS != 0) read_vertical_wells(s, files);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
