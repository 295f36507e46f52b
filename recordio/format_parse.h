// The format language's items and their parse. The parse is written once for the two times it
// runs: as the program compiles, where a format literal that does not parse stops the build
// (see FormatText in recordio.h), and when a Format is built from the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quelm::recordio {

enum class ItemKind : std::uint8_t {
  kInt,        // Iw
  kFixed,      // Fw.d
  kExp,        // Ew.d
  kText,       // Aw or A (w = 0: the item's own length)
  kSkip,       // nX
  kTab,        // Tc
  kSlash,      // /
  kLiteral,    // 'text'
  kGroupOpen,  // r( ... ; `link` is the index of the matching close
  kGroupClose  // ) ; `link` is the index of the matching open
};

struct FormatItem {
  ItemKind kind{};
  std::uint16_t repeat = 1;  // r before a descriptor or a group
  std::uint16_t width = 0;   // w, n (X) or c (T)
  std::uint16_t decimals = 0;
  std::uint16_t link = 0;   // group partner
  std::string_view text{};  // literal text (points into the format string)
};

inline constexpr int kMaxFormatItems = 128;

namespace detail {

// A format that does not parse: throws std::logic_error naming the text, the column and why.
// Not usable in a constant expression, so that reaching it while a literal is checked at
// compile time is a compile error that shows the literal and the failed test.
[[noreturn]] void malformed(std::string_view text, std::size_t at, const char* why);

// Reads one format text left to right into `items` (kMaxFormatItems of them): the opening
// parenthesis, then item after item until the parenthesis that closes the first one; the rest
// of the text is not read.
class FormatParser {
 public:
  constexpr FormatParser(std::string_view text, FormatItem* items) : s_(text), items_(items) {}

  constexpr void parse() {
    open_format();
    while (next_item()) {
    }
  }
  constexpr int count() const { return count_; }
  // The open of the last top-level group, or 0 when there is none.
  constexpr int reversion() const { return reversion_; }

 private:
  static constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static constexpr char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }

  constexpr bool at_end() const { return p_ >= s_.size(); }
  constexpr void skip_blanks() {
    while (!at_end() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
  }
  // An unsigned number, or -1 when there is none.
  constexpr int number() {
    skip_blanks();
    if (at_end() || !is_digit(s_[p_])) return -1;
    long v = 0;
    while (!at_end() && is_digit(s_[p_])) {
      v = v * 10 + (s_[p_] - '0');
      if (v > 65535) malformed(s_, p_, "number too large");
      ++p_;
    }
    return static_cast<int>(v);
  }
  constexpr void add(const FormatItem& item) {
    if (count_ >= kMaxFormatItems) malformed(s_, p_, "too many items");
    items_[count_++] = item;
  }

  constexpr void open_format() {
    skip_blanks();
    if (at_end() || s_[p_] != '(') malformed(s_, p_, "expected '('");
    ++p_;
  }

  // Blanks and the commas between items; the text may not end before the format closes.
  constexpr void skip_separators() {
    for (;;) {
      skip_blanks();
      if (at_end()) malformed(s_, p_, "missing ')'");
      if (s_[p_] != ',') return;
      ++p_;
    }
  }

  // One item: an optional count (a repeat, or the distance of nX), then its descriptor. False
  // once the format's own parenthesis has closed.
  constexpr bool next_item() {
    skip_separators();
    const std::size_t start = p_;
    const int n = number();
    skip_blanks();
    if (at_end()) malformed(s_, p_, "missing ')'");
    if (n == 0) malformed(s_, start, "zero repeat count");
    const char c = upper(s_[p_]);
    if (std::string_view("()IFEAXT/'").find(c) == std::string_view::npos)
      malformed(s_, p_, "unknown descriptor");
    ++p_;
    FormatItem item;
    item.repeat = static_cast<std::uint16_t>(n < 0 ? 1 : n);
    switch (c) {
      case ')':
        if (n >= 0) malformed(s_, start, "number before ')'");
        return close_group(item);
      case '(':
        open_group(item);
        break;
      case '/':
        item.kind = ItemKind::kSlash;
        add(item);
        break;
      case 'X':
        skip_item(n);
        break;
      case 'T':
        if (n >= 0) malformed(s_, start, "number before T");
        tab_item();
        break;
      case '\'':
        literal_item(item);
        break;
      default:
        data_item(c, item);
        break;
    }
    return true;
  }

  constexpr void open_group(FormatItem item) {
    item.kind = ItemKind::kGroupOpen;
    const int open = count_;
    if (depth_ == 0) reversion_ = open;
    add(item);
    open_groups_[depth_++] = open;
  }

  // The parenthesis that closes the first one ends the format; any other closes its group,
  // the open and the close each linked to the other.
  constexpr bool close_group(FormatItem item) {
    if (depth_ == 0) return false;
    const int open = open_groups_[--depth_];
    item.kind = ItemKind::kGroupClose;
    item.link = static_cast<std::uint16_t>(open);
    items_[open].link = static_cast<std::uint16_t>(count_);
    add(item);
    return true;
  }

  // Iw, Fw.d, Ew.d, Aw and A.
  constexpr void data_item(char c, FormatItem item) {
    item.kind = c == 'I'   ? ItemKind::kInt
                : c == 'F' ? ItemKind::kFixed
                : c == 'E' ? ItemKind::kExp
                           : ItemKind::kText;
    const int w = number();
    if (w < 0 && c != 'A') malformed(s_, p_, "missing field width");
    if (w == 0) malformed(s_, p_, "zero field width");
    item.width = static_cast<std::uint16_t>(w < 0 ? 0 : w);
    if (c == 'F' || c == 'E') item.decimals = decimals(c);
    add(item);
  }

  // The .d of Fw.d and Ew.d.
  constexpr std::uint16_t decimals(char c) {
    skip_blanks();
    if (at_end() || s_[p_] != '.') malformed(s_, p_, "expected '.d'");
    ++p_;
    const int d = number();
    if (d < 0) malformed(s_, p_, "missing decimals");
    if (d > 99) malformed(s_, p_, "too many decimals");
    if (c == 'E' && d == 0) malformed(s_, p_, "E needs at least one digit");
    return static_cast<std::uint16_t>(d);
  }

  // nX: the number is the distance, not a repeat count.
  constexpr void skip_item(int n) {
    FormatItem item;
    item.kind = ItemKind::kSkip;
    item.width = static_cast<std::uint16_t>(n < 0 ? 1 : n);
    add(item);
  }

  constexpr void tab_item() {
    const int column = number();
    if (column < 1) malformed(s_, p_, "T needs a column from 1");
    FormatItem item;
    item.kind = ItemKind::kTab;
    item.width = static_cast<std::uint16_t>(column);
    add(item);
  }

  // 'text': '' inside it is one apostrophe; the width is the text's length as printed.
  constexpr void literal_item(FormatItem item) {
    const std::size_t begin = p_;
    int length = 0;
    for (;;) {
      if (at_end()) malformed(s_, begin, "unterminated literal");
      if (s_[p_] == '\'') {
        if (p_ + 1 < s_.size() && s_[p_ + 1] == '\'') {
          p_ += 2;
          ++length;
          continue;
        }
        break;
      }
      ++p_;
      ++length;
    }
    item.kind = ItemKind::kLiteral;
    item.text = s_.substr(begin, p_ - begin);
    item.width = static_cast<std::uint16_t>(length);
    ++p_;
    add(item);
  }

  std::string_view s_;
  FormatItem* items_;
  std::size_t p_ = 0;
  int count_ = 0;
  int reversion_ = 0;
  int open_groups_[kMaxFormatItems]{};  // items of the groups still open, innermost last
  int depth_ = 0;
};

}  // namespace detail
}  // namespace quelm::recordio
