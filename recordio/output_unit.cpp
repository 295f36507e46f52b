// The record writer: one output statement walks its format over the statement's values and
// appends whole records (each ending in CR LF) to the unit's buffer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "recordio/edit_core.h"
#include "recordio/format_walk.h"
#include "recordio/open_files.h"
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

namespace detail {

namespace {

struct OpenFile {
  const void* unit = nullptr;
  const std::string* name = nullptr;
  FileIdentity id{};
  bool output = false;
};
// A run has a handful of units open at once; fixed capacity, no allocation.
std::array<OpenFile, 32> open_files{};

}  // namespace

bool regular_identity(int fd, FileIdentity& id) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  id.device = static_cast<unsigned long long>(st.st_dev);
  id.inode = static_cast<unsigned long long>(st.st_ino);
  return true;
}

namespace {

// An input unit holds its whole file in memory, so its entry only keeps the run's outputs from
// overwriting that file on disk. Once its name no longer names the file (deleted, or replaced by
// an editor's save), the file is gone from the folder and a new file may take its inode.
bool input_still_in_place(const OpenFile& f) {
  struct stat st {};
  if (::stat(f.name->c_str(), &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == f.id.device &&
         static_cast<unsigned long long>(st.st_ino) == f.id.inode;
}

}  // namespace

void register_open_file(const void* unit, const std::string* name, const FileIdentity& id,
                        bool output, const std::string& opening) {
  OpenFile* slot = nullptr;
  for (OpenFile& f : open_files) {
    if (f.unit != nullptr && !f.output && f.id == id && !input_still_in_place(f)) f = OpenFile{};
    if (f.unit == nullptr) {
      if (slot == nullptr) slot = &f;
      continue;
    }
    if (f.unit != unit && f.id == id && (output || f.output))
      throw RunError("cannot open " + opening + ": it is the same file as " + *f.name +
                     ", which the run has open");
  }
  if (slot == nullptr) throw RunError("cannot open " + opening + ": too many files open");
  *slot = {unit, name, id, output};
}

void unregister_open_file(const void* unit) noexcept {
  for (OpenFile& f : open_files)
    if (f.unit == unit) f = OpenFile{};
}

}  // namespace detail

namespace {

std::string system_reason(int err) {
  return std::strerror(err != 0 ? err : EIO);
}

// The reason an open with O_NOFOLLOW failed; ELOOP there means the name is a symbolic link.
std::string open_failure(const std::string& name, int err) {
  if (err == ELOOP) return "cannot open " + name + ": it is a symbolic link, which is not followed";
  return "cannot open " + name + ": " + system_reason(err);
}

bool exists_no_follow(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0;
}

}  // namespace

OutputUnit::~OutputUnit() {
  abandon();
}

// Takes over an open descriptor: the identity check comes before any truncation, so that a
// refused file keeps what it holds.
void OutputUnit::attach(int fd, const std::string& name) {
  FileIdentity id{};
  const bool regular = detail::regular_identity(fd, id);
  try {
    if (regular) detail::register_open_file(this, &name_, id, true, name);
  } catch (...) {
    ::close(fd);
    throw;
  }
  // Opened without blocking so that a FIFO cannot hang the run; written as a plain file.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    detail::unregister_open_file(this);
    throw RunError("cannot open " + name + ": " + system_reason(err));
  }
  // The unit keeps its own buffer of whole records: without a second buffer in stdio, every
  // push to the file ends at a record end, so a killed run leaves no record cut in two.
  std::setvbuf(f, nullptr, _IONBF, 0);
  file_ = f;
  name_ = name;
  failed_ = false;
  written_bytes_ = 0;
  written_lines_ = 0;
  buffer_.clear();
  buffer_.reserve(kBlock + 4096);
}

void OutputUnit::open(const std::string& name, Status status) {
  if (file_ != nullptr) close();
  const int base = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = -1;
  switch (status) {
    case Status::kOld:
      fd = ::open(name.c_str(), base);
      if (fd < 0 && errno == ENOENT) throw RunError("cannot open " + name + ": no such file");
      break;
    case Status::kNew:
      // Exclusive creation: an existing file is never truncated.
      fd = ::open(name.c_str(), base | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno == EEXIST)
        throw RunError("cannot create " + name + ": the file already exists");
      break;
    case Status::kUnknown:
      fd = ::open(name.c_str(), base | O_CREAT, 0666);
      break;
  }
  if (fd < 0) throw RunError(open_failure(name, errno));
  attach(fd, name);
  // OLD and UNKNOWN start the file afresh, once it is known to be no other unit's file.
  FileIdentity id{};
  if (status != Status::kNew && detail::regular_identity(fd, id) && ::ftruncate(fd, 0) != 0) {
    const int err = errno;
    abandon();
    throw RunError("cannot write " + name + ": " + system_reason(err));
  }
}

void OutputUnit::create_complete(const std::string& name) {
  if (file_ != nullptr) close();
  if (exists_no_follow(name)) throw RunError("cannot create " + name + ": the file already exists");
  // NAME.<pid>.<n>.partial: longer than any deck-given name, so it meets no other file of a run.
  const std::string stem = name + "." + std::to_string(static_cast<long>(::getpid())) + ".";
  for (int n = 0; n < 100; ++n) {
    const std::string temporary = stem + std::to_string(n) + ".partial";
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw RunError("cannot create " + name + ": " + system_reason(errno));
    }
    try {
      attach(fd, name);
    } catch (...) {
      ::unlink(temporary.c_str());
      throw;
    }
    staged_ = temporary;
    return;
  }
  throw RunError("cannot create " + name + ": no free temporary name beside it");
}

void OutputUnit::close() {
  if (file_ == nullptr) return;
  std::FILE* f = file_;
  std::string pending;
  pending.swap(buffer_);
  file_ = nullptr;
  detail::unregister_open_file(this);
  int err = 0;
  bool wrote = failed_ || push(f, pending, err);
  if (wrote && !failed_ && std::fflush(f) != 0) {
    wrote = false;
    err = errno;
  }
  // A file created complete must be on the disk before it takes its name.
  if (wrote && !failed_ && !staged_.empty() && ::fsync(fileno(f)) != 0) {
    wrote = false;
    err = errno;
  }
  const bool closed = std::fclose(f) == 0;
  if (wrote && !closed) err = errno;
  const bool ok = wrote && closed && !failed_;
  if (staged_.empty()) {
    if (!ok && !failed_) throw write_failure(err);
    return;
  }
  const std::string temporary = std::move(staged_);
  staged_.clear();
  if (!ok) {
    ::unlink(temporary.c_str());
    if (failed_) return;
    throw RunError("cannot write " + name_ + ": " + system_reason(err));
  }
  // A link never replaces an existing file; where links are not supported, a rename after a
  // last look.
  if (::link(temporary.c_str(), name_.c_str()) == 0) {
    ::unlink(temporary.c_str());
    return;
  }
  const int link_err = errno;
  if (link_err == EEXIST) {
    ::unlink(temporary.c_str());
    throw RunError("cannot create " + name_ + ": the file already exists");
  }
  if (!exists_no_follow(name_) && std::rename(temporary.c_str(), name_.c_str()) == 0) return;
  const int rename_err = errno;
  ::unlink(temporary.c_str());
  throw RunError("cannot create " + name_ + ": " +
                 (exists_no_follow(name_) ? std::string("the file already exists")
                                          : system_reason(rename_err)));
}

void OutputUnit::flush() {
  if (file_ == nullptr || failed_) return;
  put(buffer_);
  buffer_.clear();
  if (std::fflush(file_) != 0) {
    failed_ = true;
    throw write_failure(errno);
  }
}

void OutputUnit::abandon() noexcept {
  if (file_ == nullptr) return;
  std::FILE* f = file_;
  file_ = nullptr;
  detail::unregister_open_file(this);
  int err = 0;
  if (!failed_ && staged_.empty() && !buffer_.empty()) (void)push(f, buffer_, err);
  std::string().swap(buffer_);
  std::fclose(f);
  if (!staged_.empty()) {
    ::unlink(staged_.c_str());
    staged_.clear();
  }
}

// The buffer holds whole records only. A short or failed write (a full disk, a file-size
// limit) cuts the file back to what the earlier pushes wrote, so that it never ends in the
// middle of a record; err is the write's reason.
bool OutputUnit::push(std::FILE* f, std::string_view bytes, int& err) {
  if (bytes.empty()) return true;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size()) {
    written_bytes_ += static_cast<long long>(bytes.size());
    written_lines_ += static_cast<long long>(std::count(bytes.begin(), bytes.end(), '\n'));
    return true;
  }
  err = errno;
  cut_back_ = ::ftruncate(fileno(f), static_cast<off_t>(written_bytes_)) == 0;
  return false;
}

RunError OutputUnit::write_failure(int err) const {
  std::string what = "cannot write " + name_ + ": " + system_reason(err);
  if (cut_back_)
    what += "; the file keeps its first " + std::to_string(written_lines_) +
            (written_lines_ == 1 ? " line" : " lines") + ", each whole";
  return RunError(what);
}

// A failed write marks the unit: the error path then closes it without writing again, and the
// failure is reported once.
void OutputUnit::put(std::string_view bytes) {
  if (bytes.empty() || failed_) return;
  int err = 0;
  if (!push(file_, bytes, err)) {
    failed_ = true;
    throw write_failure(err);
  }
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
