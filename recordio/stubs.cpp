// Not yet built.
#include "recordio/recordio.h"
namespace quelm::recordio {
Format::Format(const char* text) : text_(text) {}
OutputUnit::~OutputUnit() = default;
void OutputUnit::open(const std::string& name, Status) { name_ = name; }
void OutputUnit::close() {}
void OutputUnit::flush() {}
void OutputUnit::write(const Format&, std::span<const Arg>) {}
void OutputUnit::format_records(const Format&, std::span<const Arg>, std::string&) {}
void OutputUnit::put(std::string_view) {}
InputUnit::~InputUnit() = default;
void InputUnit::open(const std::string& name, Status) { name_ = name; open_ = true; }
void InputUnit::close() { open_ = false; }
bool InputUnit::at_end() const { return true; }
int InputUnit::read(const Format&, std::span<const Target>) { return 1; }
int InputUnit::read_list(std::span<const Target>) { return 1; }
// Returns the error rather than throwing it, so the caller writes the throw; RunError's
// constructor escapes the whole message, so a tab in the file name or in `what` shows as \x09.
RunError InputUnit::error(const std::string& what) const {
  return RunError(name_ + " line " + std::to_string(line_) + ": " + what);
}
bool InputUnit::next_line(std::string_view&) { return false; }
// Shortens the view from the right, one blank at a time: "AB C  " gives "AB C". A trailing tab or
// CR stops the trimming, and an all-blank name comes back empty.
std::string trim_name(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // The copy owns its characters, so the result outlives the buffer behind the view.
  return std::string(name);
}
}  // namespace quelm::recordio
