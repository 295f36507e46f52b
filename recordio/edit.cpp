// Editing of single values into fields of w columns: Iw, Fw.d, Ew.d and Aw.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "recordio/edit_core.h"
#include "recordio/recordio.h"

namespace quelm::recordio {

namespace detail {

namespace {

constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr std::uint64_t kPow10i[] = {1,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};

// Writes the decimal digits of v ending just before `end`; returns the first digit.
inline char* digits_backward(char* end, std::uint64_t v) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

// NaN and infinities are written as words; returns the length.
inline int special_text(char* buf, double v) {
  if (std::isnan(v)) {
    std::memcpy(buf, "NaN", 3);
    return 3;
  }
  if (v < 0) {
    std::memcpy(buf, "-Inf", 4);
    return 4;
  }
  std::memcpy(buf, "Inf", 3);
  return 3;
}

}  // namespace

int integer_text(char* buf, std::int32_t value) {
  char tmp[16];
  char* end = tmp + sizeof tmp;
  const bool negative = value < 0;
  const std::uint64_t mag =
      negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value)) : value;
  char* first = digits_backward(end, mag);
  if (negative) *--first = '-';
  const int n = static_cast<int>(end - first);
  std::memcpy(buf, first, n);
  return n;
}

int fixed_text(char* buf, float value, int d) {
  if (!std::isfinite(value)) return special_text(buf, value);
  // A negative value keeps its sign even when it rounds to zero; -0.0 is not negative.
  const bool negative = value < 0.0f;
  const double mag = std::fabs(static_cast<double>(value));
  char* p = buf;
  if (negative) *p++ = '-';
  if (d <= 9) {
    // The float's 24-bit mantissa times 10^d (at most 21 significant bits) is exact in a
    // double, so rounding the product to an integer under the default ties-to-even mode gives
    // the correctly rounded d-decimal value of the stored number.
    const double scaled = mag * kPow10[d];
    if (scaled < 9.0e15) {
      const auto n = static_cast<std::uint64_t>(std::nearbyint(scaled));
      const std::uint64_t ip = n / kPow10i[d];
      const std::uint64_t fp = n % kPow10i[d];
      if (ip != 0) {
        char tmp[24];
        char* end = tmp + sizeof tmp;
        char* first = digits_backward(end, ip);
        std::memcpy(p, first, end - first);
        p += end - first;
      } else if (d == 0) {
        *p++ = '0';  // only Fw.0 writes a zero before the point
      }
      *p++ = '.';
      char* end = p + d;
      std::uint64_t f = fp;
      for (char* q = end; q != p;) {
        *--q = static_cast<char>('0' + f % 10);
        f /= 10;
      }
      p = end;
      return static_cast<int>(p - buf);
    }
  }
  // Large magnitudes and long fractions: printf rounds the exact binary value the same way.
  char tmp[kMaxNumberText];
  int n = std::snprintf(tmp, sizeof tmp, "%.*f", d, mag);
  const char* first = tmp;
  if (d > 0 && n >= 2 && tmp[0] == '0' && tmp[1] == '.') {
    ++first;  // no zero before the point when the integer part is zero
    --n;
  }
  std::memcpy(p, first, n);
  p += n;
  if (d == 0) *p++ = '.';
  return static_cast<int>(p - buf);
}

int exponent_text(char* buf, double value, int d) {
  if (!std::isfinite(value)) return special_text(buf, value);
  char* p = buf;
  if (value < 0.0) *p++ = '-';
  const double mag = std::fabs(value);
  int exponent = 0;
  *p++ = '.';
  if (mag == 0.0) {
    std::memset(p, '0', d);
    p += d;
  } else {
    // d significant digits d.ddd e+xx, re-shaped to .dddd with the exponent one higher; a
    // rounding carry (9.99996 to 1.0000e+01) is already in printf's exponent.
    char tmp[kMaxNumberText];
    std::snprintf(tmp, sizeof tmp, "%.*e", d - 1, mag);
    const char* q = tmp;
    *p++ = *q++;
    if (*q == '.') ++q;
    while (*q != 'e') *p++ = *q++;
    exponent = std::atoi(q + 1) + 1;
  }
  const bool neg_exp = exponent < 0;
  const int e = neg_exp ? -exponent : exponent;
  if (e <= 99) {
    *p++ = 'E';
    *p++ = neg_exp ? '-' : '+';
    *p++ = static_cast<char>('0' + e / 10);
    *p++ = static_cast<char>('0' + e % 10);
  } else {
    // Beyond two digits the letter gives way to the third digit.
    *p++ = neg_exp ? '-' : '+';
    char tmp[16];
    char* end = tmp + sizeof tmp;
    char* first = digits_backward(end, static_cast<std::uint64_t>(e));
    while (end - first < 3) *--first = '0';
    std::memcpy(p, first, end - first);
    p += end - first;
  }
  return static_cast<int>(p - buf);
}

void append_field(std::string& out, const char* text, int n, int w) {
  if (n > w) {
    out.append(static_cast<std::size_t>(w), '*');
  } else {
    out.append(static_cast<std::size_t>(w - n), ' ');
    out.append(text, static_cast<std::size_t>(n));
  }
}

void append_exponent_wide(std::string& out, double value, int w, int d) {
  char buf[kMaxNumberText];
  append_field(out, buf, exponent_text(buf, value, d), w);
}

}  // namespace detail

void append_integer(std::string& out, std::int32_t value, int w) {
  char buf[detail::kMaxNumberText];
  detail::append_field(out, buf, detail::integer_text(buf, value), w);
}

void append_fixed(std::string& out, float value, int w, int d) {
  char buf[detail::kMaxNumberText];
  detail::append_field(out, buf, detail::fixed_text(buf, value, d), w);
}

void append_exponent(std::string& out, float value, int w, int d) {
  detail::append_exponent_wide(out, static_cast<double>(value), w, d);
}

std::string edit_integer(std::int32_t value, int w) {
  std::string s;
  append_integer(s, value, w);
  return s;
}

std::string edit_fixed(float value, int w, int d) {
  std::string s;
  append_fixed(s, value, w, d);
  return s;
}

std::string edit_exponent(float value, int w, int d) {
  std::string s;
  append_exponent(s, value, w, d);
  return s;
}

std::string edit_text(std::string_view item, int w) {
  if (w == 0) return std::string(item);
  const int length = static_cast<int>(item.size());
  if (w >= length)
    return std::string(static_cast<std::size_t>(w - length), ' ') + std::string(item);
  return std::string(item.substr(0, static_cast<std::size_t>(w)));
}

}  // namespace quelm::recordio
