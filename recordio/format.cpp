// A format text parsed into its item list (the parse itself is in format_parse.h). A malformed
// format is a programming error of the caller, reported as std::logic_error; a literal one does
// not compile.
#include <stdexcept>
#include <string>

#include "recordio/recordio.h"

namespace quelm::recordio {

namespace detail {

void malformed(std::string_view text, std::size_t at, const char* why) {
  throw std::logic_error("malformed format \"" + std::string(text) + "\" at column " +
                         std::to_string(at + 1) + ": " + why);
}

}  // namespace detail

Format::Format(FormatText text) : Format(Unchecked{}, text.c_str()) {}

Format::Format(Unchecked, const char* text) : text_(text) {
  detail::FormatParser parser(text_, items_.data());
  parser.parse();
  count_ = parser.count();
  reversion_ = parser.reversion();
}

Format Format::at_run_time(const char* text) {
  return Format(Unchecked{}, text);
}

}  // namespace quelm::recordio
