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

// Builds the records of one statement at the end of `out`. The string is grown to its
// capacity and written through a pointer (`len_` is the true length, cut back at the end), so
// that a field is one fixed-size store. A record is as long as its rightmost written column:
// skipped columns become blanks only when something is written to their right, and text
// placed after a leftward T overwrites.
class RecordWriter {
 public:
  RecordWriter(const Format& f, std::span<const Arg> args, std::string& out)
      : format_(f), args_(args), out_(out), len_(out.size()), rec_(out.size()) {
    grow(kSlack);
  }
  ~RecordWriter() { out_.resize(len_); }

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
    switch (it.kind) {
      case ItemKind::kInt: {
        std::int32_t v = 0;
        if (g.kind == Arg::Kind::kInt)
          v = g.i;
        else if (g.kind == Arg::Kind::kIntSpan)
          v = static_cast<const int*>(g.ptr)[k];
        else
          mismatch(format_, "I needs an integer value");
        char buf[kFieldBuffer];
        blank(buf);
        field(buf, detail::integer_back(buf + kTextEnd, v), it.width);
        break;
      }
      case ItemKind::kFixed: {
        char buf[kFieldBuffer];
        blank(buf);
        field(buf, detail::fixed_back(buf + kTextEnd, real(g, k), it.decimals), it.width);
        break;
      }
      case ItemKind::kExp: {
        char buf[kFieldBuffer];
        blank(buf);
        field(buf, detail::exponent_back(buf + kTextEnd, real(g, k), it.decimals), it.width);
        break;
      }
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
    grow(2);
    base_[len_++] = '\r';
    base_[len_++] = '\n';
    rec_ = len_;
    col_ = 0;
  }

 private:
  // Text ends at kTextEnd in a field buffer pre-filled with blanks; a field of up to
  // kFastWidth columns is then one copy of kFastWidth bytes from its left edge.
  static constexpr int kFastWidth = 32;
  static constexpr int kTextEnd = detail::kMaxNumberText;
  static constexpr int kFieldBuffer = kTextEnd + kFastWidth;
  static constexpr std::size_t kSlack = 256;

  // Only the columns a fast copy can take need blanks: the kFastWidth before the text's end
  // (the bytes after it are copied too but lie beyond the field and are overwritten or cut).
  static void blank(char* buf) { std::memset(buf + kTextEnd - kFastWidth, ' ', 2 * kFastWidth); }

  // Room for n more bytes after len_ (and the fixed-size copies), without allocating while
  // the string's capacity suffices.
  void grow(std::size_t n) {
    const std::size_t need = len_ + n + kFastWidth;
    if (need > out_.size()) {
      // Small steps within the capacity (resizing fills what it adds), doubling beyond it.
      std::size_t target = need + kSlack;
      if (target > out_.capacity()) target = std::max(target, 2 * out_.capacity());
      out_.resize(target);
    }
    base_ = out_.data();
  }

  double real(const Arg& g, int k) const {
    switch (g.kind) {
      case Arg::Kind::kReal:
        return g.r;
      case Arg::Kind::kRealSpan:
        return static_cast<const float*>(g.ptr)[k];
      case Arg::Kind::kDoubleSpan:
        return static_cast<const double*>(g.ptr)[k];
      case Arg::Kind::kInt:
        return static_cast<float>(g.i);
      case Arg::Kind::kIntSpan:
        return static_cast<float>(static_cast<const int*>(g.ptr)[k]);
      default:
        mismatch(format_, "F and E need a numeric value");
    }
  }

  // A numeric field: the text right-justified in w columns, or w asterisks.
  void field(const char* buf, const char* text, int w) {
    const int n = static_cast<int>(buf + kTextEnd - text);
    if (rec_ + col_ == len_ && w <= kFastWidth) {
      // The usual case, appending at the end of the record: one fixed-size copy.
      grow(static_cast<std::size_t>(w));
      char* dst = base_ + len_;
      if (n > w)
        std::memset(dst, '*', kFastWidth);
      else
        std::memcpy(dst, buf + kTextEnd - w, kFastWidth);
      len_ += static_cast<std::size_t>(w);
      col_ += static_cast<std::size_t>(w);
    } else if (n > w) {
      fill('*', w);
    } else {
      fill(' ', w - n);
      place(text, n);
    }
  }

  // Moves to the current column, padding with blanks, makes room for n bytes there, and
  // returns where they go.
  char* reach(std::size_t n) {
    const std::size_t at = rec_ + col_;
    grow((at > len_ ? at - len_ : 0) + n);
    if (at > len_) std::memset(base_ + len_, ' ', at - len_);
    len_ = std::max(len_, at + n);
    col_ += n;
    return base_ + at;
  }

  void place(const char* s, int n) {
    if (n > 0) std::memcpy(reach(static_cast<std::size_t>(n)), s, static_cast<std::size_t>(n));
  }

  void fill(char c, int n) {
    if (n > 0) std::memset(reach(static_cast<std::size_t>(n)), c, static_cast<std::size_t>(n));
  }

  const Format& format_;
  std::span<const Arg> args_;
  std::string& out_;
  char* base_ = nullptr;
  std::size_t len_;  // bytes of `out_` that hold records
  std::size_t rec_;  // start of the current record
  std::size_t col_ = 0;
  std::size_t a_ = 0;
  int e_ = 0;
};

void format_statement(const Format& format, std::span<const Arg> args, std::string& out) {
  RecordWriter w(format, args, out);
  detail::walk_format(format, w);
  w.next_record();  // the statement's last record ends too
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
