// A small writer of one JSON document, for the machine-readable outputs of the command line
// (the deck check and the record layouts).
#pragma once

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

// A small writer of one JSON document: members and elements are separated as they come.
class Json {
 public:
  std::string text;

  void open(char c) {
    separate();
    text += c;
    first_ = true;
  }
  void close(char c) {
    text += c;
    first_ = false;
  }
  void key(std::string_view k) {
    separate();
    string(k);
    text += ':';
    first_ = true;  // the value follows without a separator
  }
  void value(bool v) {
    separate();
    text += v ? "true" : "false";
  }
  void value(int v) {
    separate();
    text += std::to_string(v);
  }
  void value(real v) {
    separate();
    if (!std::isfinite(v)) {
      text += "null";
      return;
    }
    char buf[32];
    // Enough digits to read the same real back: 9 for a float, 17 for a double.
    std::snprintf(buf, sizeof buf, "%.*g", std::numeric_limits<real>::max_digits10, double(v));
    text += buf;
  }
  void value(std::string_view v) {
    separate();
    string(v);
  }
  void null() {
    separate();
    text += "null";
  }
  template <class T>
  void member(std::string_view k, const T& v) {
    key(k);
    value(v);
  }

 private:
  void separate() {
    if (!first_) text += ',';
    first_ = false;
  }
  // Valid UTF-8 is copied; a byte that does not belong to a valid UTF-8 sequence (a Latin-1
  // degree sign, a character cut at column 80) is read as Latin-1 and written \u00XX, so that
  // the document is always valid JSON and the byte can be told from the text.
  void string(std::string_view v) {
    text += '"';
    for (std::size_t i = 0; i < v.size();) {
      const char c = v[i];
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        text += '\\';
        text += c;
        ++i;
      } else if (u < 0x20 || u >= 0x80) {
        const std::size_t n = u < 0x20 ? 0 : utf8_length(v.substr(i));
        if (n > 0) {
          text.append(v.substr(i, n));
          i += n;
          continue;
        }
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(u));
        text += buf;
        ++i;
      } else {
        text += c;
        ++i;
      }
    }
    text += '"';
  }
  // Bytes of the well-formed UTF-8 sequence at the start of `v` (no overlong forms, no
  // surrogates, nothing above U+10FFFF), or 0.
  static std::size_t utf8_length(std::string_view v) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(v[k]); };
    const unsigned lead = b(0);
    std::size_t n = 0;
    unsigned low = 0x80, high = 0xbf;  // range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
      n = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      n = 3;
      if (lead == 0xe0) low = 0xa0;
      if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      n = 4;
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    } else {
      return 0;
    }
    if (v.size() < n || b(1) < low || b(1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
      if (b(k) < 0x80 || b(k) > 0xbf) return 0;
    return n;
  }
  bool first_ = true;
};

}  // namespace quelm::inline QUELM_PRECISION_NS
