// The one error type of the program: a bad deck, a file that cannot be opened, or a numerical
// failure that would otherwise spread NaN through the run. Thrown where the fault is found and
// caught once at the program entry, which flushes every output file and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace quelm {

class RunError : public std::runtime_error {
 public:
  // `message` is complete without the program-name prefix, e.g.
  // `BE3.DAT line 14: expected an integer for NX, found "1O"`.
  explicit RunError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quelm
