// The one error type of the program: a bad deck, a file that cannot be opened, or a numerical
// failure that would otherwise spread NaN through the run. Thrown where the fault is found and
// caught once at the program entry, which flushes every output file and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quelm {

// `text` as printable ASCII: every other byte (control bytes, NUL, bytes of binary data or of
// another character set) as \xNN, so that a message shows what the deck holds and stays one
// line of plain text on the console.
inline std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

class RunError : public std::runtime_error {
 public:
  // `message` is complete without the program-name prefix, e.g.
  // `BE3.DAT line 14: expected an integer for NX, found "1O"`; bytes that are not printable
  // are shown as \xNN.
  explicit RunError(const std::string& message) : std::runtime_error(printable(message)) {}
};

}  // namespace quelm
