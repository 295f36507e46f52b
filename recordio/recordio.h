// Formatted record input and output: the small Fortran-style format language, list-directed
// input, and sequential text units. Knows nothing of the simulation.
//
// Output records end with CR LF; input records end at LF (a CR before it is not data).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/format_parse.h"
#include "recordio/run_error.h"

namespace quelm::recordio {

// ---------------------------------------------------------------------------------------------
// Formats, parsed once into a fixed-capacity item list (no heap; the items and their parse are
// in format_parse.h).

// The text of a format, checked as the program compiles: a literal (or a constant) that does
// not parse does not compile, the diagnostic showing the literal and the failed test.
class FormatText {
 public:
  consteval FormatText(const char* text) : text_(text) {  // NOLINT
    FormatItem items[kMaxFormatItems]{};
    detail::FormatParser(text_, items).parse();
  }
  constexpr const char* c_str() const { return text_; }

 private:
  const char* text_;
};

class Format {
 public:
  // Parses `text`, which must outlive the Format (string literals do); it parsed as the
  // program compiled.
  explicit Format(FormatText text);
  // A format known only at run time (the format language's own tests): a malformed one
  // throws std::logic_error.
  static Format at_run_time(const char* text);

  std::string_view text() const { return text_; }
  int size() const { return count_; }
  const FormatItem& operator[](int i) const { return items_[i]; }
  // Index where processing resumes when the format ends with values left: the open of the
  // last top-level group, or 0 when there is none.
  int reversion_point() const { return reversion_; }

 private:
  std::string_view text_;
  std::array<FormatItem, kMaxFormatItems> items_{};
  int count_ = 0;
  int reversion_ = 0;
  struct Unchecked {};
  Format(Unchecked, const char* text);
};

// A format checked as the call site compiles, parsed the first time the expression is evaluated
// and reused afterwards; the string literal stays verbatim at the call site:
// out.write(QFMT("(1X,3I3)"), i, j, k);
#define QFMT(literal)                                               \
  ([]() -> const ::quelm::recordio::Format& {                       \
    static const ::quelm::recordio::Format parsed_format_{literal}; \
    return parsed_format_;                                          \
  }())

// ---------------------------------------------------------------------------------------------
// Editing of one value: pure functions returning exactly `w` characters.

// A value is edited exactly as it is held: a 4-byte real passed here is widened without
// change, so its digits are those of the float; an 8-byte real gives its own digits.
std::string edit_integer(std::int32_t value, int w);    // Iw
std::string edit_fixed(double value, int w, int d);     // Fw.d
std::string edit_exponent(double value, int w, int d);  // Ew.d
std::string edit_text(std::string_view item, int w);    // Aw (w = 0: A)

// Append-forms: the same text as the writer places, appended to `out`.
void append_integer(std::string& out, std::int32_t value, int w);
void append_fixed(std::string& out, double value, int w, int d);
void append_exponent(std::string& out, double value, int w, int d);

namespace detail {
// Ew.d of a double (the three-digit exponent form lies beyond the range of a 4-byte real).
void append_exponent_wide(std::string& out, double value, int w, int d);
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Output values of one statement. Spans are flattened in order; text items split a buffer into
// `count` items of `length` characters (a title read as 40A2 is items(title, 2, 40)). A real
// keeps its own precision: a float is printed from the float, a double from the double (a
// caller that means the 4-byte value of a double expression narrows it first).

struct Arg {
  enum class Kind : std::uint8_t {
    kInt,
    kReal,
    kText,
    kIntSpan,
    kRealSpan,
    kTextItems,
    kDoubleSpan
  };
  Kind kind;
  std::int32_t i = 0;
  double r = 0.0;  // kReal: a float widened exactly, or a double
  const void* ptr = nullptr;
  int count = 0;   // span length or item count
  int length = 0;  // text length or item length

  Arg(int v) : kind(Kind::kInt), i(v) {}             // NOLINT
  Arg(float v) : kind(Kind::kReal), r(double(v)) {}  // NOLINT
  Arg(double v) : kind(Kind::kReal), r(v) {}         // NOLINT
  Arg(std::string_view s)                            // NOLINT
      : kind(Kind::kText), ptr(s.data()), count(1), length(static_cast<int>(s.size())) {}
  Arg(const char* s) : Arg(std::string_view(s)) {}  // NOLINT
  Arg(std::span<const float> s)                     // NOLINT
      : kind(Kind::kRealSpan), ptr(s.data()), count(static_cast<int>(s.size())) {}
  Arg(std::span<const double> s)  // NOLINT
      : kind(Kind::kDoubleSpan), ptr(s.data()), count(static_cast<int>(s.size())) {}
  Arg(std::span<const int> s)  // NOLINT
      : kind(Kind::kIntSpan), ptr(s.data()), count(static_cast<int>(s.size())) {}
  static Arg items(const char* buffer, int length, int count) {
    Arg a(std::string_view(buffer, 0));
    a.kind = Kind::kTextItems;
    a.ptr = buffer;
    a.length = length;
    a.count = count;
    return a;
  }
};

// ---------------------------------------------------------------------------------------------
// Units.

enum class Status { kOld, kNew, kUnknown };

// Where a file lives on its file system: two names of one file (a hard link, a spelling that a
// case-blind file system folds, a path through another folder) have the same identity.
struct FileIdentity {
  unsigned long long device = 0, inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A sequential output file with one buffer; records end with CR LF.
class OutputUnit {
 public:
  OutputUnit() = default;
  ~OutputUnit();
  OutputUnit(const OutputUnit&) = delete;
  OutputUnit& operator=(const OutputUnit&) = delete;

  // kOld: must exist; kNew: created exclusively (an existing file is an error, never
  // truncated); kUnknown: created or truncated. Throws RunError naming the file. A symbolic
  // link is never followed, and a regular file already open on another unit of the program is
  // refused before anything is truncated.
  void open(const std::string& name, Status status);
  // Created exclusively like kNew, but written under a temporary name in the same folder and
  // moved to `name` by close() only when complete; abandon() removes the temporary file. An
  // existing `name` is refused at the open and again at the close.
  void create_complete(const std::string& name);
  void close();  // flushes; the file stays on disk
  void flush();
  // Closes without throwing: pushes what is buffered when it can, otherwise drops it; a file
  // being created complete is removed. Used on the error path, where the first failure is the
  // one reported.
  void abandon() noexcept;
  bool is_open() const { return file_ != nullptr; }
  const std::string& name() const { return name_; }

  // One output statement under `format`.
  void write(const Format& format, std::span<const Arg> args);
  void write(const Format& format, std::initializer_list<Arg> args) {
    write(format, std::span<const Arg>(args.begin(), args.size()));
  }
  void write(const Format& format) { write(format, std::span<const Arg>()); }
  template <class... A>
  void write(const Format& format, const A&... values) {
    const Arg args[] = {Arg(values)...};
    write(format, std::span<const Arg>(args, sizeof...(A)));
  }

  // Formats one statement into `out` (replacing its content) exactly as it would be written:
  // every record followed by CR LF.
  static void format_records(const Format& format, std::span<const Arg> args, std::string& out);
  static void format_records(const Format& format, std::initializer_list<Arg> args,
                             std::string& out) {
    format_records(format, std::span<const Arg>(args.begin(), args.size()), out);
  }

 private:
  void put(std::string_view bytes);
  bool push(std::FILE* f, std::string_view bytes, int& err);
  RunError write_failure(int err) const;
  void attach(int fd, const std::string& name);
  std::FILE* file_ = nullptr;
  std::string name_;
  std::string staged_;           // temporary name of a file created complete, empty otherwise
  bool failed_ = false;          // a write failed: nothing more is pushed to the file
  bool cut_back_ = false;        // the failed write was cut back to the last whole record
  long long written_bytes_ = 0;  // bytes of the whole records pushed to the file
  long long written_lines_ = 0;  // lines of those records
  std::string buffer_;           // whole records, pushed to the file in blocks
};

// A target of one input statement, named for the error message.
struct Target {
  enum class Kind : std::uint8_t {
    kInt,
    kReal,
    kIntSpan,
    kRealSpan,
    kText,
    kTextItems,
    kDouble,
    kDoubleSpan
  };
  Kind kind;
  const char* name;
  void* ptr;
  int count = 1;   // span length or item count
  int length = 0;  // text length or item length

  Target(const char* n, int& v) : kind(Kind::kInt), name(n), ptr(&v) {}
  Target(const char* n, float& v) : kind(Kind::kReal), name(n), ptr(&v) {}
  Target(const char* n, double& v) : kind(Kind::kDouble), name(n), ptr(&v) {}
  Target(const char* n, std::span<int> s)
      : kind(Kind::kIntSpan), name(n), ptr(s.data()), count(static_cast<int>(s.size())) {}
  Target(const char* n, std::span<float> s)
      : kind(Kind::kRealSpan), name(n), ptr(s.data()), count(static_cast<int>(s.size())) {}
  Target(const char* n, std::span<double> s)
      : kind(Kind::kDoubleSpan), name(n), ptr(s.data()), count(static_cast<int>(s.size())) {}
  // A character item of `length` characters (blank-padded).
  static Target text(const char* n, char* buffer, int length) {
    Target t(n, buffer, length);
    return t;
  }
  static Target items(const char* n, char* buffer, int length, int count) {
    Target t(n, buffer, length);
    t.kind = Kind::kTextItems;
    t.count = count;
    return t;
  }

 private:
  Target(const char* n, char* buffer, int len)
      : kind(Kind::kText), name(n), ptr(buffer), count(1), length(len) {}
};

class FormattedReader;

// Where one value of an input statement stood in its file: physical line and first and last
// column (1-based) of the list-directed token, or of the field of a formatted read. A value of
// a repeat r*c reports the token r*c for each of its targets.
struct ValuePosition {
  const char* name;  // the target's name; valid only during the call
  int element;       // 0-based element of an array target or text item
  int count;         // elements of the target
  int line, first, last;
};

// Receives the position of every value stored by a read; values left unchanged (empty list
// values, r*, a slash) report nothing.
class PositionSink {
 public:
  virtual ~PositionSink() = default;
  virtual void record(const ValuePosition& p) = 0;
  // A heading record (see InputUnit::read_heading) opens the part of the file named `name` at
  // physical line `line`.
  virtual void section(std::string_view /*name*/, int /*line*/) {}
};

// A sequential input file read record by record.
class InputUnit {
 public:
  InputUnit() = default;
  ~InputUnit();
  InputUnit(const InputUnit&) = delete;
  InputUnit& operator=(const InputUnit&) = delete;

  // Reads the whole file into memory; kOld requires it to exist. Throws RunError.
  void open(const std::string& name, Status status);
  void close();
  bool is_open() const { return open_; }
  const std::string& name() const { return name_; }
  // Back to the first record of the text read at the open; the file is not read again.
  void rewind();
  // The file's text as read at the open.
  std::string_view text() const { return content_; }
  // The identity of the file read (zero when it is not a regular file).
  FileIdentity identity() const { return identity_; }

  // Physical line number (1-based) of the last record read, 0 before the first.
  int line() const { return line_; }
  bool at_end() const;

  // One formatted input statement; returns the number of physical lines it consumed.
  int read(const Format& format, std::span<const Target> targets);
  int read(const Format& format, std::initializer_list<Target> targets) {
    return read(format, std::span<const Target>(targets.begin(), targets.size()));
  }
  // A heading: one formatted input statement whose values are text, not positions; the sink
  // is told instead that the part of the file named `section` begins at its line.
  int read_heading(const Format& format, std::initializer_list<Target> targets,
                   std::string_view section);
  // One list-directed input statement; returns the number of physical lines it consumed.
  int read_list(std::span<const Target> targets);
  int read_list(std::initializer_list<Target> targets) {
    return read_list(std::span<const Target>(targets.begin(), targets.size()));
  }

  // An error at the last line read: "<file> line <n>: <what>".
  RunError error(const std::string& what) const;

  // Positions of the values read go to `sink` until it is reset with nullptr; without a sink
  // nothing is recorded.
  void set_position_sink(PositionSink* sink) { sink_ = sink; }

 private:
  friend class FormattedReader;
  bool next_line(std::string_view& out);  // false at the end of the file
  std::string name_;
  std::string content_;
  FileIdentity identity_{};
  std::size_t pos_ = 0;
  int line_ = 0;
  bool open_ = false;
  PositionSink* sink_ = nullptr;
};

// Trailing blanks of a name read from a record are not part of it.
std::string trim_name(std::string_view name);

}  // namespace quelm::recordio
