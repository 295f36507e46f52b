// Text of one edited value before it is fitted to its field; shared by the editing functions
// and the record writer so that both produce the same characters.
#pragma once

#include <cstdint>
#include <string>

namespace quelm::recordio::detail {

// Enough for any Fw.d or Ew.d text of a 4-byte real with d up to 99 (an 8-byte real beyond
// that range is cut to asterisks by its field anyway).
inline constexpr int kMaxNumberText = 192;

// Each writes the unjustified text so that it ends just before `end` (with kMaxNumberText
// bytes available before it) and returns where the text starts.
char* integer_back(char* end, std::int32_t value);
char* fixed_back(char* end, double value, int d);
char* exponent_back(char* end, double value, int d);

// Appends `text` right-justified in w columns, or w asterisks when it does not fit.
void append_field(std::string& out, const char* text, int n, int w);

}  // namespace quelm::recordio::detail
