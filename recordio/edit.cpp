// Editing of single values into fields of w columns: Iw, Fw.d, Ew.d and Aw.
#include <bit>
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

// Writes the decimal digits of v ending just before `end`; returns the first digit.
constexpr char kPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
    "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
    "888990919293949596979899";

inline char* digits_backward(char* end, std::uint64_t v) {
  while (v >= 100) {  // two digits per division
    const std::uint64_t pair = v % 100;
    v /= 100;
    end -= 2;
    std::memcpy(end, kPairs + 2 * pair, 2);
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// NaN and infinities are written as words.
inline char* special_back(char* end, double v) {
  const char* word = std::isnan(v) ? "NaN" : v < 0 ? "-Inf" : "Inf";
  const std::size_t n = std::strlen(word);
  std::memcpy(end - n, word, n);
  return end - n;
}

// Text written forward into `tmp` moved to end just before `end`.
inline char* move_back(char* end, const char* tmp, std::size_t n) {
  std::memmove(end - n, tmp, n);
  return end - n;
}

// n / 10^D with D decimals, digits taken from the right by constant divisions.
template <int D>
inline char* fixed_digits_back(char* end, bool negative, std::uint64_t n) {
  char* p = end;
  for (int i = 0; i < D; ++i) {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  *--p = '.';
  if (n != 0) {
    p = digits_backward(p, n);
  } else if (D == 0) {
    *--p = '0';  // only Fw.0 writes a zero before the point
  }
  if (negative) *--p = '-';
  return p;
}

constexpr std::uint64_t kPow10u[] = {1ULL,
                                     10ULL,
                                     100ULL,
                                     1000ULL,
                                     10000ULL,
                                     100000ULL,
                                     1000000ULL,
                                     10000000ULL,
                                     100000000ULL,
                                     1000000000ULL,
                                     10000000000ULL,
                                     100000000000ULL,
                                     1000000000000ULL,
                                     10000000000000ULL,
                                     100000000000000ULL,
                                     1000000000000000ULL,
                                     10000000000000000ULL,
                                     100000000000000000ULL,
                                     1000000000000000000ULL,
                                     10000000000000000000ULL};

// The d significant digits of mag > 0, rounded from its exact binary value to nearest with
// ties to even, as an integer n (10^(d-1) <= n < 10^d) and the exponent of .ddd form. The
// value m * 2^q is scaled by 10^(d-e) as an exact ratio of 64-bit integers; false when that
// would overflow (extreme magnitudes, long mantissas), and printf takes over.
bool significant_digits(double mag, int d, std::uint64_t& n, int& exponent) {
  if (d < 1 || d > 9) return false;
  int bexp = 0;
  const double f = std::frexp(mag, &bexp);  // mag = f * 2^bexp, 0.5 <= f < 1
  std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(f, 53));
  int q = bexp - 53;
  const int tz = std::countr_zero(m);
  m >>= tz;
  q += tz;
  // 10^(e-1) <= mag < 10^e; the guess from the binary exponent is e or e - 1.
  int e = static_cast<int>(std::floor((bexp - 1) * 0.30102999566398120)) + 1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::uint64_t num = m;
    std::uint64_t den = 1;
    if (q >= 0) {
      if (q > 63 || num > (~0ULL >> q)) return false;
      num <<= q;
    } else {
      if (q < -63) return false;
      den <<= -q;
    }
    const int k = d - e;
    if (k > 19 || k < -19) return false;
    if (k >= 0 ? __builtin_mul_overflow(num, kPow10u[k], &num)
               : __builtin_mul_overflow(den, kPow10u[-k], &den))
      return false;
    std::uint64_t r = num / den;
    const std::uint64_t rem = num % den;
    if (rem > den - rem || (rem == den - rem && (r & 1) != 0)) ++r;
    if (r >= kPow10u[d]) {  // the guess was low, or rounding carried into a new digit
      ++e;
      continue;
    }
    if (r < kPow10u[d - 1]) {
      --e;
      continue;
    }
    n = r;
    exponent = e;
    return true;
  }
  return false;
}

}  // namespace

char* integer_back(char* end, std::int32_t value) {
  const bool negative = value < 0;
  const std::uint64_t mag = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value))
                                     : static_cast<std::uint64_t>(value);
  char* p = digits_backward(end, mag);
  if (negative) *--p = '-';
  return p;
}

char* fixed_back(char* end, double value, int d) {
  if (!std::isfinite(value)) return special_back(end, value);
  // A negative value keeps its sign even when it rounds to zero; -0.0 is not negative.
  const bool negative = value < 0.0;
  const double mag = std::fabs(value);
  if (d <= 9 && static_cast<double>(static_cast<float>(mag)) == mag) {
    // A value that a float holds exactly has a 24-bit mantissa; times 10^d (at most 21
    // significant bits) it is exact in a double, so rounding the product to an integer under
    // the default ties-to-even mode gives the correctly rounded d-decimal value of the stored
    // number. Other doubles take printf's exact rounding below.
    const double scaled = mag * kPow10[d];
    if (scaled < 0x1p52) {
      // Adding and removing 2^52 rounds to an integer in the current (ties-to-even) mode,
      // without the cost of nearbyint's environment save.
      const double shifted = scaled + 0x1p52;
      const auto n = static_cast<std::uint64_t>(shifted - 0x1p52);
      switch (d) {
        case 0:
          return fixed_digits_back<0>(end, negative, n);
        case 1:
          return fixed_digits_back<1>(end, negative, n);
        case 2:
          return fixed_digits_back<2>(end, negative, n);
        case 3:
          return fixed_digits_back<3>(end, negative, n);
        case 4:
          return fixed_digits_back<4>(end, negative, n);
        case 5:
          return fixed_digits_back<5>(end, negative, n);
        case 6:
          return fixed_digits_back<6>(end, negative, n);
        case 7:
          return fixed_digits_back<7>(end, negative, n);
        case 8:
          return fixed_digits_back<8>(end, negative, n);
        default:
          return fixed_digits_back<9>(end, negative, n);
      }
    }
  }
  // A double of 1E100 or more needs over 100 columns, wider than any field and, with long
  // fractions, than the text buffer: a text too long for any field stands for it.
  if (mag >= 1e100) {
    std::memset(end - (kMaxNumberText - 1), '*', kMaxNumberText - 1);
    return end - (kMaxNumberText - 1);
  }
  // Large magnitudes and long fractions: printf rounds the exact binary value the same way.
  char tmp[kMaxNumberText];
  char* p = tmp;
  if (negative) *p++ = '-';
  const int n = std::snprintf(p, sizeof tmp - 2, "%.*f", d, mag);
  if (d > 0 && n >= 2 && p[0] == '0' && p[1] == '.') {
    std::memmove(p, p + 1, static_cast<std::size_t>(n));  // no zero before the point
    p += n - 1;
  } else {
    p += n;
  }
  if (d == 0) *p++ = '.';
  return move_back(end, tmp, static_cast<std::size_t>(p - tmp));
}

char* exponent_back(char* end, double value, int d) {
  if (!std::isfinite(value)) return special_back(end, value);
  char tmp[kMaxNumberText];
  char* p = tmp;
  if (value < 0.0) *p++ = '-';
  const double mag = std::fabs(value);
  int exponent = 0;
  *p++ = '.';
  if (mag == 0.0) {
    std::memset(p, '0', static_cast<std::size_t>(d));
    p += d;
  } else {
    std::uint64_t n = 0;
    if (significant_digits(mag, d, n, exponent)) {
      p += d;
      for (char* q = p; q != p - d;) {
        *--q = static_cast<char>('0' + n % 10);
        n /= 10;
      }
    } else {
      // d significant digits d.ddd e+xx, re-shaped to .dddd with the exponent one higher; a
      // rounding carry (9.99996 to 1.0000e+01) is already in printf's exponent.
      char digits[kMaxNumberText];
      std::snprintf(digits, sizeof digits, "%.*e", d - 1, mag);
      const char* q = digits;
      *p++ = *q++;
      if (*q == '.') ++q;
      while (*q != 'e') *p++ = *q++;
      exponent = std::atoi(q + 1) + 1;
    }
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
    char ebuf[16];
    char* eend = ebuf + sizeof ebuf;
    char* first = digits_backward(eend, static_cast<std::uint64_t>(e));
    while (eend - first < 3) *--first = '0';
    std::memcpy(p, first, static_cast<std::size_t>(eend - first));
    p += eend - first;
  }
  return move_back(end, tmp, static_cast<std::size_t>(p - tmp));
}

void append_field(std::string& out, const char* text, int n, int w) {
  if (w <= 64) {
    // One append of the whole field: the common case of report maps.
    char f[64];
    if (n > w) {
      std::memset(f, '*', static_cast<std::size_t>(w));
    } else {
      std::memset(f, ' ', static_cast<std::size_t>(w - n));
      std::memcpy(f + (w - n), text, static_cast<std::size_t>(n));
    }
    out.append(f, static_cast<std::size_t>(w));
  } else if (n > w) {
    out.append(static_cast<std::size_t>(w), '*');
  } else {
    out.append(static_cast<std::size_t>(w - n), ' ');
    out.append(text, static_cast<std::size_t>(n));
  }
}

void append_exponent_wide(std::string& out, double value, int w, int d) {
  char buf[kMaxNumberText];
  char* end = buf + sizeof buf;
  const char* t = exponent_back(end, value, d);
  append_field(out, t, static_cast<int>(end - t), w);
}

}  // namespace detail

void append_integer(std::string& out, std::int32_t value, int w) {
  char buf[detail::kMaxNumberText];
  char* end = buf + sizeof buf;
  const char* t = detail::integer_back(end, value);
  detail::append_field(out, t, static_cast<int>(end - t), w);
}

void append_fixed(std::string& out, double value, int w, int d) {
  char buf[detail::kMaxNumberText];
  char* end = buf + sizeof buf;
  const char* t = detail::fixed_back(end, value, d);
  detail::append_field(out, t, static_cast<int>(end - t), w);
}

void append_exponent(std::string& out, double value, int w, int d) {
  detail::append_exponent_wide(out, value, w, d);
}

std::string edit_integer(std::int32_t value, int w) {
  std::string s;
  append_integer(s, value, w);
  return s;
}

std::string edit_fixed(double value, int w, int d) {
  std::string s;
  append_fixed(s, value, w, d);
  return s;
}

std::string edit_exponent(double value, int w, int d) {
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
