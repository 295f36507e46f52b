// The record writer: one output statement walks its format over the statement's values and
// appends whole records (each ending in CR LF) to the unit's buffer.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "recordio/edit_core.h"
#include "recordio/format_walk.h"
#include "recordio/recordio.h"

namespace quelm::recordio {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

int arg_count(const Arg& a) {
  switch (a.kind) {
    case Arg::Kind::kInt:
    case Arg::Kind::kReal:
    case Arg::Kind::kText:
      return 1;
    default:
      return a.count;
  }
}

[[noreturn]] void mismatch(const Format& f, const char* what) {
  throw std::logic_error("format \"" + std::string(f.text()) + "\": " + what);
}

// Places text at the current column of the record that starts at `rec` in `out`. A record
// is as long as its rightmost written column: skipped columns become blanks only when
// something is written to their right, and text placed after a leftward T overwrites.
class RecordWriter {
 public:
  RecordWriter(const Format& f, std::span<const Arg> args, std::string& out)
      : format_(f), args_(args), out_(out), rec_(out.size()) {}

  bool more() {
    while (a_ < args_.size() && e_ >= arg_count(args_[a_])) {
      ++a_;
      e_ = 0;
    }
    return a_ < args_.size();
  }

  void data(const FormatItem& it) {
    const Arg& g = args_[a_];
    const int k = e_++;
    char buf[detail::kMaxNumberText];
    switch (it.kind) {
      case ItemKind::kInt: {
        std::int32_t v = 0;
        if (g.kind == Arg::Kind::kInt)
          v = g.i;
        else if (g.kind == Arg::Kind::kIntSpan)
          v = static_cast<const int*>(g.ptr)[k];
        else
          mismatch(format_, "I needs an integer value");
        field(buf, detail::integer_text(buf, v), it.width);
        break;
      }
      case ItemKind::kFixed:
        field(buf, detail::fixed_text(buf, real(g, k), it.decimals), it.width);
        break;
      case ItemKind::kExp:
        field(buf, detail::exponent_text(buf, static_cast<double>(real(g, k)), it.decimals),
              it.width);
        break;
      default: {
        std::string_view item;
        if (g.kind == Arg::Kind::kText)
          item = std::string_view(static_cast<const char*>(g.ptr), g.length);
        else if (g.kind == Arg::Kind::kTextItems)
          item = std::string_view(static_cast<const char*>(g.ptr) + k * g.length, g.length);
        else
          mismatch(format_, "A needs a character value");
        const int length = static_cast<int>(item.size());
        const int w = it.width == 0 ? length : it.width;
        if (w >= length) {
          fill(' ', w - length);
          place(item.data(), length);
        } else {
          place(item.data(), w);
        }
        break;
      }
    }
  }

  void literal(const FormatItem& it) {
    if (it.width == it.text.size()) {
      place(it.text.data(), it.width);
      return;
    }
    for (std::size_t i = 0; i < it.text.size(); ++i) {
      place(&it.text[i], 1);
      if (it.text[i] == '\'') ++i;  // '' stands for one apostrophe
    }
  }

  void skip(int n) { col_ += static_cast<std::size_t>(n); }
  void tab(int column) { col_ = static_cast<std::size_t>(column - 1); }

  void next_record() {
    out_.append("\r\n", 2);
    rec_ = out_.size();
    col_ = 0;
  }

 private:
  float real(const Arg& g, int k) const {
    switch (g.kind) {
      case Arg::Kind::kReal:
        return g.r;
      case Arg::Kind::kRealSpan:
        return static_cast<const float*>(g.ptr)[k];
      case Arg::Kind::kInt:
        return static_cast<float>(g.i);
      case Arg::Kind::kIntSpan:
        return static_cast<float>(static_cast<const int*>(g.ptr)[k]);
      default:
        mismatch(format_, "F and E need a numeric value");
    }
  }

  // A numeric field: right-justified text, or asterisks across the width.
  void field(const char* text, int n, int w) {
    if (rec_ + col_ == out_.size()) {
      detail::append_field(out_, text, n, w);  // the usual case: appending at the end
      col_ += static_cast<std::size_t>(w);
    } else if (n > w) {
      fill('*', w);
    } else {
      fill(' ', w - n);
      place(text, n);
    }
  }

  // Moves to the current column, padding with blanks, and returns where to write n bytes of
  // which the first `keep` overwrite existing text.
  std::size_t reach(std::size_t n, std::size_t& overwrite) {
    const std::size_t at = rec_ + col_;
    if (at > out_.size()) out_.append(at - out_.size(), ' ');
    overwrite = std::min(n, out_.size() - at);
    col_ += n;
    return at;
  }

  void place(const char* s, int n) {
    if (n <= 0) return;
    std::size_t over = 0;
    const std::size_t at = reach(static_cast<std::size_t>(n), over);
    out_.replace(at, over, s, over);
    out_.append(s + over, static_cast<std::size_t>(n) - over);
  }

  void fill(char c, int n) {
    if (n <= 0) return;
    std::size_t over = 0;
    const std::size_t at = reach(static_cast<std::size_t>(n), over);
    out_.replace(at, over, over, c);
    out_.append(static_cast<std::size_t>(n) - over, c);
  }

  const Format& format_;
  std::span<const Arg> args_;
  std::string& out_;
  std::size_t rec_;
  std::size_t col_ = 0;
  std::size_t a_ = 0;
  int e_ = 0;
};

void format_statement(const Format& format, std::span<const Arg> args, std::string& out) {
  RecordWriter w(format, args, out);
  detail::walk_format(format, w);
  out.append("\r\n", 2);
}

}  // namespace

OutputUnit::~OutputUnit() {
  try {
    close();
  } catch (const RunError&) {
    // A failed final write cannot be reported from a destructor; the file keeps what it got.
  }
}

void OutputUnit::open(const std::string& name, Status status) {
  if (file_ != nullptr) close();
  errno = 0;
  std::FILE* f = nullptr;
  switch (status) {
    case Status::kOld:
      if (std::FILE* probe = std::fopen(name.c_str(), "rb")) {
        std::fclose(probe);
      } else {
        throw RunError("cannot open " + name + ": no such file");
      }
      f = std::fopen(name.c_str(), "wb");
      break;
    case Status::kNew:
      // Exclusive creation: an existing file is never truncated.
      f = std::fopen(name.c_str(), "wbx");
      if (f == nullptr && errno == EEXIST)
        throw RunError("cannot create " + name + ": the file already exists");
      break;
    case Status::kUnknown:
      f = std::fopen(name.c_str(), "wb");
      break;
  }
  if (f == nullptr)
    throw RunError("cannot open " + name + ": " + std::strerror(errno != 0 ? errno : EIO));
  file_ = f;
  name_ = name;
  buffer_.clear();
  buffer_.reserve(kBlock + 4096);
}

void OutputUnit::close() {
  if (file_ == nullptr) return;
  std::FILE* f = file_;
  std::string pending;
  pending.swap(buffer_);
  file_ = nullptr;
  const bool wrote =
      pending.empty() || std::fwrite(pending.data(), 1, pending.size(), f) == pending.size();
  const bool closed = std::fclose(f) == 0;
  if (!wrote || !closed) throw RunError("cannot write " + name_ + ": " + std::strerror(errno));
}

void OutputUnit::flush() {
  if (file_ == nullptr) return;
  put(buffer_);
  buffer_.clear();
  if (std::fflush(file_) != 0)
    throw RunError("cannot write " + name_ + ": " + std::strerror(errno));
}

void OutputUnit::put(std::string_view bytes) {
  if (bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    throw RunError("cannot write " + name_ + ": " + std::strerror(errno));
}

void OutputUnit::write(const Format& format, std::span<const Arg> args) {
  if (file_ == nullptr)
    throw std::logic_error("write on a unit that is not open, format \"" +
                           std::string(format.text()) + "\"");
  format_statement(format, args, buffer_);
  if (buffer_.size() >= kBlock) {
    put(buffer_);
    buffer_.clear();  // keeps its capacity
  }
}

void OutputUnit::format_records(const Format& format, std::span<const Arg> args, std::string& out) {
  out.clear();
  format_statement(format, args, out);
}

}  // namespace quelm::recordio
