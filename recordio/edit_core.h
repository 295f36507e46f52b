// Text of one edited value before it is fitted to its field; shared by the editing functions
// and the record writer so that both produce the same characters.
#pragma once

#include <cstdint>
#include <string>

namespace quelm::recordio::detail {

// Enough for any Fw.d or Ew.d text of a 4-byte real with d up to 99.
inline constexpr int kMaxNumberText = 192;

// Each writes the unjustified text into `buf` (kMaxNumberText bytes) and returns its length.
int integer_text(char* buf, std::int32_t value);
int fixed_text(char* buf, float value, int d);
int exponent_text(char* buf, double value, int d);

// Appends `text` right-justified in w columns, or w asterisks when it does not fit.
void append_field(std::string& out, const char* text, int n, int w);

}  // namespace quelm::recordio::detail
