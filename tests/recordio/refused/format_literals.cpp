// Compiled by the tests recordio.format_literals_*, never linked into a program: a format
// literal in each of the places the program puts its formats. Case 0 holds well-formed ones and
// must compile; each other case holds one malformed literal and must not.
#include "recordio/recordio.h"

namespace {

using quelm::recordio::Format;

#if QUELM_FORMAT_CASE == 0
void statement() {
  (void)QFMT("(1X,3I3,2E15.6)");
}
struct Heading {
  int code;
  Format format;
};
const Heading kHeadings[] = {{1, Format("(T15,'BLOCK ',3I3,' CONTAINS A WELL')")}};
constexpr const char* kRowText = "(5X,20F6.0)";
const Format kRow{kRowText};
#elif QUELM_FORMAT_CASE == 1
// The format of one statement.
void statement() {
  (void)QFMT("(1X,3I3,2E15.6");
}
#elif QUELM_FORMAT_CASE == 2
// A table of formats.
struct Heading {
  int code;
  Format format;
};
const Heading kHeadings[] = {{1, Format("(T15,'BLOCK ',3I,' CONTAINS A WELL')")}};
#elif QUELM_FORMAT_CASE == 3
// A format named once and shared.
constexpr const char* kRowText = "(5X,20F6)";
const Format kRow{kRowText};
#endif

}  // namespace
