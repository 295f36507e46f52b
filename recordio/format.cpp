// Parsing of a format string into its item list. A format is parsed once per call site; a
// malformed one is a programming error of the caller, reported as std::logic_error.
#include <stdexcept>
#include <string>

#include "recordio/recordio.h"

namespace quelm::recordio {

namespace {

// Turns format text into a flat array of items in one left-to-right pass. The constructor's
// lambdas share the cursor p: number reads counts and widths, add stores finished items, and
// malformed throws at the first error. Nested groups stay flat, with a stack of open item indices
// pairing each closing item with its opening one. The pass also records where walk_format resumes
// when values outlast the format.
[[noreturn]] void malformed(std::string_view text, std::size_t at, const char* why) {
  throw std::logic_error("malformed format \"" + std::string(text) + "\" at column " +
                         std::to_string(at + 1) + ": " + why);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

Format::Format(const char* text) : text_(text) {
  const std::string_view s = text_;
  std::size_t p = 0;
  auto skip_blanks = [&] {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  };
  // An unsigned number at p, or -1 when there is none.
  auto number = [&]() -> int {
    skip_blanks();
    if (p >= s.size() || !is_digit(s[p])) return -1;
    long v = 0;
    while (p < s.size() && is_digit(s[p])) {
      v = v * 10 + (s[p] - '0');
      // Checked after each digit, so v cannot overflow and the result fits the 16-bit item fields:
      // 65535 passes, 65536 throws.
      if (v > 65535) malformed(s, p, "number too large");
      ++p;
    }
    return static_cast<int>(v);
  };
  auto add = [&](FormatItem item) {
    if (count_ >= kMaxFormatItems) malformed(s, p, "too many items");
    items_[count_++] = item;
  };

  skip_blanks();
  if (p >= s.size() || s[p] != '(') malformed(s, p, "expected '('");
  ++p;
  int stack[kMaxFormatItems];
  int depth = 0;
  for (;;) {
    skip_blanks();
    if (p >= s.size()) malformed(s, p, "missing ')'");
    // Commas are skipped wherever an item may start, so "(I3,,I3)" and "(I3 I3)" both give two
    // items.
    if (s[p] == ',') {
      ++p;
      continue;
    }
    const std::size_t start = p;
    const int n = number();
    skip_blanks();
    if (p >= s.size()) malformed(s, p, "missing ')'");
    if (n == 0) malformed(s, start, "zero repeat count");
    const char c = upper(s[p]);
    FormatItem item;
    item.repeat = static_cast<std::uint16_t>(n < 0 ? 1 : n);
    switch (c) {
      case ')': {
        if (n >= 0) malformed(s, start, "number before ')'");
        ++p;
        // The parenthesis that closes the first one ends the format; the rest is not read.
        if (depth == 0) return;
        const int open = stack[--depth];
        item.kind = ItemKind::kGroupClose;
        item.link = static_cast<std::uint16_t>(open);
        // count_ is still the index the closing item is about to take, so this must precede add.
        // In "(2(I3))" the group opens at item 0 and closes at item 2, and each links to the
        // other.
        items_[open].link = static_cast<std::uint16_t>(count_);
        add(item);
        break;
      }
      case '(': {
        ++p;
        item.kind = ItemKind::kGroupOpen;
        // Only outermost groups set this, and the last one wins: "(I3,2(F5.1),(A4))" leaves it at
        // item 4.
        if (depth == 0) reversion_ = count_;
        stack[depth++] = count_;
        add(item);
        break;
      }
      case 'I':
      case 'F':
      case 'E':
      case 'A': {
        ++p;
        item.kind = c == 'I'   ? ItemKind::kInt
                    : c == 'F' ? ItemKind::kFixed
                    : c == 'E' ? ItemKind::kExp
                               : ItemKind::kText;
        const int w = number();
        if (w < 0 && c != 'A') malformed(s, p, "missing field width");
        if (w == 0) malformed(s, p, "zero field width");
        // Zero was rejected above, so a stored width of 0 can only mean a bare A, which edit_text
        // takes as the text's own length.
        item.width = static_cast<std::uint16_t>(w < 0 ? 0 : w);
        if (c == 'F' || c == 'E') {
          skip_blanks();
          if (p >= s.size() || s[p] != '.') malformed(s, p, "expected '.d'");
          ++p;
          const int d = number();
          if (d < 0) malformed(s, p, "missing decimals");
          if (d > 99) malformed(s, p, "too many decimals");
          // exponent_back asks printf for d - 1 decimals, which would be negative for d = 0.
          if (c == 'E' && d == 0) malformed(s, p, "E needs at least one digit");
          item.decimals = static_cast<std::uint16_t>(d);
        }
        add(item);
        break;
      }
      case 'X': {
        ++p;
        // nX: the number is the distance, not a repeat count.
        item.kind = ItemKind::kSkip;
        item.width = static_cast<std::uint16_t>(n < 0 ? 1 : n);
        item.repeat = 1;
        add(item);
        break;
      }
      case 'T': {
        ++p;
        if (n >= 0) malformed(s, start, "number before T");
        const int col = number();
        if (col < 1) malformed(s, p, "T needs a column from 1");
        item.kind = ItemKind::kTab;
        item.width = static_cast<std::uint16_t>(col);
        add(item);
        break;
      }
      case '/': {
        ++p;
        // The count stays a repeat here: 3/ makes walk_format call next_record three times.
        item.kind = ItemKind::kSlash;
        add(item);
        break;
      }
      case '\'': {
        ++p;
        const std::size_t begin = p;
        int length = 0;
        for (;;) {
          if (p >= s.size()) malformed(s, begin, "unterminated literal");
          if (s[p] == '\'') {
            if (p + 1 < s.size() && s[p + 1] == '\'') {
              p += 2;  // '' inside a literal is one apostrophe
              ++length;
              continue;
            }
            break;
          }
          ++p;
          ++length;
        }
        item.kind = ItemKind::kLiteral;
        item.text = s.substr(begin, p - begin);
        // Width counts characters after pairing, while text keeps both apostrophes: 'it''s' has
        // width 4 but five characters of text.
        item.width = static_cast<std::uint16_t>(length);
        ++p;
        add(item);
        break;
      }
      default:
        malformed(s, p, "unknown descriptor");
    }
  }
}

}  // namespace quelm::recordio
