// The record readers: formatted input statements and list-directed input statements over a
// file held in memory. Every failure is a RunError naming the file, the physical line, the
// target and the text found.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "recordio/format_walk.h"
#include "recordio/open_files.h"
#include "recordio/recordio.h"

namespace quelm::recordio {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A signed integer; blanks anywhere are ignored when `blanks_ignored` (a formatted field),
// and an all-blank field is zero.
bool parse_integer(std::string_view s, bool blanks_ignored, std::int32_t& out) {
  std::size_t p = 0;
  auto skip = [&] {
    if (blanks_ignored)
      while (p < s.size() && is_blank(s[p])) ++p;
  };
  skip();
  if (p == s.size()) {
    if (!blanks_ignored) return false;
    out = 0;
    return true;
  }
  bool negative = false;
  if (s[p] == '+' || s[p] == '-') {
    negative = s[p] == '-';
    ++p;
    skip();
  }
  std::int64_t v = 0;
  int digits = 0;
  while (p < s.size()) {
    if (!is_digit(s[p])) return false;
    v = v * 10 + (s[p] - '0');
    if (v > 2147483648LL) return false;  // beyond a 4-byte integer
    ++digits;
    ++p;
    skip();
  }
  if (digits == 0) return false;
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

// A real: [sign] digits [. digits] [exponent], where the exponent is E or D with an optional
// sign, or a sign alone (1.5-3). Without a point the last `d` digits are decimals. Blanks are
// ignored in a formatted field, and an all-blank field is zero. The value is the T nearest the
// text; one beyond T's range is refused, one below its smallest is zero.
template <class T>
bool parse_real(std::string_view s, int d, bool blanks_ignored, T& out) {
  char mant[64];
  int nm = 0;
  bool negative = false;
  bool point = false;
  int frac = 0;     // digits after the point
  int dropped = 0;  // integer digits beyond the kept mantissa
  int digits = 0;
  long exp = 0;
  std::size_t p = 0;
  auto skip = [&] {
    if (blanks_ignored)
      while (p < s.size() && is_blank(s[p])) ++p;
  };
  skip();
  if (p == s.size()) {
    if (!blanks_ignored) return false;
    out = 0;
    return true;
  }
  if (s[p] == '+' || s[p] == '-') {
    negative = s[p] == '-';
    ++p;
    skip();
  }
  for (; p < s.size(); ++p, skip()) {
    const char c = s[p];
    if (is_digit(c)) {
      ++digits;
      if (nm == 0 && c == '0') {
        if (point) ++frac;  // leading zeros only shift the scale
        continue;
      }
      if (nm < 60) {
        mant[nm++] = c;
        if (point) ++frac;
      } else if (!point) {
        ++dropped;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (p < s.size()) {
    const char c = s[p];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      ++p;
      skip();
    } else if (c != '+' && c != '-') {
      return false;
    }
    bool exp_negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
      exp_negative = s[p] == '-';
      ++p;
      skip();
    }
    int exp_digits = 0;
    for (; p < s.size(); ++p, skip()) {
      if (!is_digit(s[p])) return false;
      if (exp < 100000) exp = exp * 10 + (s[p] - '0');
      ++exp_digits;
    }
    if (exp_digits == 0) return false;
    if (exp_negative) exp = -exp;
  }
  if (nm == 0) {
    out = negative ? -T(0) : T(0);
    return true;
  }
  const long scale = exp + dropped - (point ? frac : d);
  char text[96];
  std::memcpy(text, mant, nm);
  int nt = nm;
  text[nt++] = 'e';
  const auto [end, ec] = std::to_chars(text + nt, text + sizeof text, scale);
  (void)ec;
  T v = 0;
  const auto r = std::from_chars(text, end, v);
  if (r.ec == std::errc::result_out_of_range) {
    // The value lies in [10^(scale+nm-1), 10^(scale+nm)): at 1 or more it is too large for
    // the target's real, below 1 it is under the smallest and reads as zero.
    if (scale + nm - 1 >= 0) return false;
    v = 0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  out = negative ? -v : v;
  return true;
}

// The targets of one statement, taken one value (array element, text item) at a time.
class TargetCursor {
 public:
  explicit TargetCursor(std::span<const Target> targets) : targets_(targets) {}

  bool more() {
    while (t_ < targets_.size() && e_ >= targets_[t_].count) {
      ++t_;
      e_ = 0;
    }
    return t_ < targets_.size();
  }
  const Target& target() const { return targets_[t_]; }
  int element() const { return e_; }
  void advance() { ++e_; }

  bool is_integer() const {
    const auto k = target().kind;
    return k == Target::Kind::kInt || k == Target::Kind::kIntSpan;
  }
  bool is_text() const {
    const auto k = target().kind;
    return k == Target::Kind::kText || k == Target::Kind::kTextItems;
  }
  // "NX", or "DX value 3 of 20" for an element of an array.
  std::string label() const {
    const Target& t = target();
    std::string s = t.name != nullptr ? t.name : "?";
    if (t.count > 1) s += " value " + std::to_string(e_ + 1) + " of " + std::to_string(t.count);
    return s;
  }
  const char* expected() const {
    return is_integer() ? "an integer" : is_text() ? "a character value" : "a real";
  }
  // Reports the value about to be stored at columns first..last of `line`.
  void report(PositionSink* sink, int line, std::size_t first, std::size_t last) const {
    if (sink == nullptr) return;
    const Target& t = target();
    sink->record({t.name, e_, t.count, line, static_cast<int>(first), static_cast<int>(last)});
  }

  void store_int(std::int32_t v) {
    const Target& t = target();
    if (t.kind == Target::Kind::kInt)
      *static_cast<int*>(t.ptr) = v;
    else
      static_cast<int*>(t.ptr)[e_] = v;
    advance();
  }
  // Reads `s` into the current real target in the target's own precision; false when the
  // text is not a real (or is beyond the target's range).
  bool store_real(std::string_view s, int d, bool blanks_ignored) {
    const Target& t = target();
    if (t.kind == Target::Kind::kDouble || t.kind == Target::Kind::kDoubleSpan) {
      double v = 0.0;
      if (!parse_real(s, d, blanks_ignored, v)) return false;
      static_cast<double*>(t.ptr)[t.kind == Target::Kind::kDouble ? 0 : e_] = v;
    } else {
      float v = 0.0f;
      if (!parse_real(s, d, blanks_ignored, v)) return false;
      static_cast<float*>(t.ptr)[t.kind == Target::Kind::kReal ? 0 : e_] = v;
    }
    advance();
    return true;
  }
  // The item is filled from `s` and padded with blanks, or cut to its length.
  void store_text(std::string_view s) {
    const Target& t = target();
    char* item = static_cast<char*>(t.ptr) + static_cast<std::ptrdiff_t>(e_) * t.length;
    const std::size_t n = std::min(s.size(), static_cast<std::size_t>(t.length));
    std::memcpy(item, s.data(), n);
    std::memset(item + n, ' ', static_cast<std::size_t>(t.length) - n);
    advance();
  }

 private:
  std::span<const Target> targets_;
  std::size_t t_ = 0;
  int e_ = 0;
};

std::string found_text(std::string_view s) {
  return "found \"" + std::string(s) + "\"";
}

}  // namespace

// Formatted input: fields are cut from the current record by column; / and reversion move to
// the next record, and columns beyond the end of a short line read as blanks.
class FormattedReader {
 public:
  FormattedReader(InputUnit& unit, std::span<const Target> targets)
      : unit_(unit), cursor_(targets) {}

  bool more() { return cursor_.more(); }

  void data(const FormatItem& it) {
    if (!have_)
      throw unit_.error("expected " + std::string(cursor_.expected()) + " for " + cursor_.label() +
                        ", found the end of the file");
    if (it.kind == ItemKind::kText) {
      if (!cursor_.is_text()) throw std::logic_error("A into a numeric target " + cursor_.label());
      const int length = cursor_.target().length;
      const int w = it.width == 0 ? length : it.width;
      cursor_.report(unit_.sink_, unit_.line_, col_ + 1, col_ + static_cast<std::size_t>(w));
      char field[512];
      std::string long_field;
      std::string_view f = cut(w, field, sizeof field, long_field);
      // Aw into a shorter item keeps the rightmost columns of the field.
      if (w >= length) f = f.substr(static_cast<std::size_t>(w - length));
      cursor_.store_text(f);
      return;
    }
    if (cursor_.is_text()) throw std::logic_error("numeric field into text " + cursor_.label());
    cursor_.report(unit_.sink_, unit_.line_, col_ + 1, col_ + it.width);
    char field[512];
    std::string long_field;
    const std::string_view f = cut(it.width, field, sizeof field, long_field);
    if (cursor_.is_integer()) {
      std::int32_t v = 0;
      if (!parse_integer(f, true, v)) fail(f);
      cursor_.store_int(v);
    } else {
      if (!cursor_.store_real(f, it.kind == ItemKind::kInt ? 0 : it.decimals, true)) fail(f);
    }
  }

  void literal(const FormatItem& it) { col_ += it.width; }
  void skip(int n) { col_ += static_cast<std::size_t>(n); }
  void tab(int column) { col_ = static_cast<std::size_t>(column - 1); }
  void next_record() {
    // Past the end of the file the statement fails only when a field is needed.
    have_ = unit_.next_line(record_);
    if (!have_) record_ = {};
    col_ = 0;
  }

 private:
  // The w columns at the current position; beyond the line's end they read as blanks.
  std::string_view cut(int w, char* buf, std::size_t cap, std::string& spill) {
    const std::size_t width = static_cast<std::size_t>(w);
    const std::size_t start = col_;
    col_ += width;
    if (start + width <= record_.size()) return record_.substr(start, width);
    char* out = buf;
    if (width > cap) {
      spill.assign(width, ' ');
      out = spill.data();
    }
    std::memset(out, ' ', width);
    if (start < record_.size()) std::memcpy(out, record_.data() + start, record_.size() - start);
    return std::string_view(out, width);
  }

  [[noreturn]] void fail(std::string_view f) {
    std::string_view t = f;
    while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
    throw unit_.error("expected " + std::string(cursor_.expected()) + " for " + cursor_.label() +
                      ", " + found_text(t));
  }

  InputUnit& unit_;
  TargetCursor cursor_;
  std::string_view record_{};
  bool have_ = false;
  std::size_t col_ = 0;
};

InputUnit::~InputUnit() {
  close();
}

// The whole file is read at the open, so the run goes on from the text as it was then, even
// when the file is edited or replaced while the run goes on.
void InputUnit::open(const std::string& name, Status status) {
  close();
  errno = 0;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) {
    const int err = errno;
    if (err != ENOENT)
      throw RunError("cannot open " + name + ": " + std::strerror(err ? err : EIO));
    if (status == Status::kOld) throw RunError("cannot open " + name + ": no such file");
    f = std::fopen(name.c_str(), status == Status::kNew ? "wbx" : "wb");
    if (f == nullptr)
      throw RunError("cannot open " + name + ": " + std::strerror(errno ? errno : EIO));
  } else if (status == Status::kNew) {
    std::fclose(f);
    throw RunError("cannot create " + name + ": the file already exists");
  }
  FileIdentity id{};
  const bool regular = detail::regular_identity(fileno(f), id);
  std::string content;
  char chunk[65536];
  std::size_t n = 0;
  errno = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, n);
  const int err = errno;
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw RunError("cannot read " + name + ": " + std::strerror(err ? err : EIO));
  if (regular) detail::register_open_file(this, &name_, id, false, name);
  identity_ = regular ? id : FileIdentity{};
  content_ = std::move(content);
  name_ = name;
  pos_ = 0;
  line_ = 0;
  open_ = true;
}

void InputUnit::close() {
  if (open_) detail::unregister_open_file(this);
  content_.clear();
  identity_ = {};
  pos_ = 0;
  line_ = 0;
  open_ = false;
}

void InputUnit::rewind() {
  pos_ = 0;
  line_ = 0;
}

bool InputUnit::at_end() const {
  return pos_ >= content_.size();
}

bool InputUnit::next_line(std::string_view& out) {
  if (pos_ >= content_.size()) return false;
  const std::size_t nl = content_.find('\n', pos_);
  const std::size_t end = nl == std::string::npos ? content_.size() : nl;
  std::size_t stop = end;
  if (stop > pos_ && content_[stop - 1] == '\r') --stop;  // CR LF: the CR is not data
  out = std::string_view(content_).substr(pos_, stop - pos_);
  pos_ = nl == std::string::npos ? content_.size() : nl + 1;
  ++line_;
  return true;
}

// Before the first record (an empty file) the fault is on line 1.
RunError InputUnit::error(const std::string& what) const {
  return RunError(name_ + " line " + std::to_string(std::max(line_, 1)) + ": " + what);
}

int InputUnit::read(const Format& format, std::span<const Target> targets) {
  if (!open_) throw std::logic_error("read on a unit that is not open");
  const int first = line_;
  FormattedReader r(*this, targets);
  r.next_record();
  detail::walk_format(format, r);
  return line_ - first;
}

int InputUnit::read_heading(const Format& format, std::initializer_list<Target> targets,
                            std::string_view section) {
  struct Detached {
    InputUnit& unit;
    PositionSink* sink;
    ~Detached() { unit.sink_ = sink; }
  } detached{*this, sink_};
  sink_ = nullptr;
  const int lines = read(format, targets);
  if (detached.sink != nullptr) detached.sink->section(section, line_);
  return lines;
}

int InputUnit::read_list(std::span<const Target> targets) {
  if (!open_) throw std::logic_error("read on a unit that is not open");
  const int first = line_;
  TargetCursor cur(targets);
  if (!cur.more()) return 0;
  auto end_of_file = [&] {
    return error("expected " + std::string(cur.expected()) + " for " + cur.label() +
                 ", found the end of the file");
  };
  std::string_view rec;
  if (!next_line(rec)) throw end_of_file();
  std::size_t p = 0;
  bool start = true;        // nothing met yet: a leading comma is an empty value
  bool last_comma = false;  // a comma with only blanks since: another comma is an empty value

  // Stores one value into the current target, checked against its type; `first` is the
  // token's offset in the record.
  auto assign = [&](std::string_view token, bool quoted, std::size_t first) {
    if (sink_ != nullptr) cur.report(sink_, line_, first + 1, p);
    if (cur.is_text()) {
      cur.store_text(token);
      return;
    }
    if (!quoted) {
      if (cur.is_integer()) {
        std::int32_t v = 0;
        if (parse_integer(token, false, v)) {
          cur.store_int(v);
          return;
        }
      } else {
        if (cur.store_real(token, 0, false)) return;
      }
    }
    throw error("expected " + std::string(cur.expected()) + " for " + cur.label() + ", " +
                found_text(token));
  };

  while (cur.more()) {
    while (p < rec.size() && is_blank(rec[p])) ++p;
    if (p >= rec.size()) {
      // A line end is a blank; the statement reads on into the next record.
      if (!next_line(rec)) throw end_of_file();
      p = 0;
      continue;
    }
    const char c = rec[p];
    if (c == ',') {
      ++p;
      if (start || last_comma) cur.advance();  // empty value: the target keeps its value
      start = false;
      last_comma = true;
      continue;
    }
    if (c == '/') break;  // the remaining targets keep their values
    start = false;
    last_comma = false;
    if (c == '\'' || c == '"') {
      // A quoted character value; a doubled quote stands for one.
      std::string text;
      const std::size_t quote = p;
      ++p;
      for (;;) {
        if (p >= rec.size()) break;
        if (rec[p] == c) {
          if (p + 1 < rec.size() && rec[p + 1] == c) {
            text += c;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        text += rec[p++];
      }
      assign(text, true, quote);
      continue;
    }
    const std::size_t begin = p;
    while (p < rec.size() && !is_blank(rec[p]) && rec[p] != ',' && rec[p] != '/') ++p;
    const std::string_view token = rec.substr(begin, p - begin);
    const std::size_t star = token.find('*');
    if (star == std::string_view::npos || cur.is_text()) {
      assign(token, false, begin);
      continue;
    }
    // r*c: c into the next r targets; r* alone leaves them unchanged. A count beyond the
    // remaining targets fills them, and the rest of the record is ignored.
    std::int32_t r = 0;
    if (!parse_integer(token.substr(0, star), false, r) || r < 1)
      throw error("expected a repeat count of at least 1 before \"*\" for " + cur.label() + ", " +
                  found_text(token));
    const std::string_view value = token.substr(star + 1);
    for (std::int32_t k = 0; k < r && cur.more(); ++k) {
      if (value.empty())
        cur.advance();
      else
        assign(value, false, begin);
    }
  }
  return line_ - first;
}

std::string trim_name(std::string_view name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\0'))
    name.remove_suffix(1);
  return std::string(name);
}

}  // namespace quelm::recordio
