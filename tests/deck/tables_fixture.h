// A reader under test: a tiny deck written to a scratch folder and opened as BE3.DAT, the
// printed report written to a file there, and helpers to compare report text.
#pragma once

#include <string>
#include <vector>

#include "driver/run_files.h"
#include "support/test_support.h"

namespace quelm::testing {

class ReaderFixture {
 public:
  // Writes `deck` (LF line ends) and attaches the deck and the report.
  void open(const std::string& deck) {
    dir_.write("BE3.DAT", deck);
    files.deck.open((dir_.path() / "BE3.DAT").string(), recordio::Status::kOld);
    files.report.open((dir_.path() / "REPORT.OUT").string(), recordio::Status::kUnknown);
  }
  // Everything written to the report so far.
  std::string report() {
    files.report.close();
    return dir_.read("REPORT.OUT");
  }

  RunFiles files;

 private:
  ScratchDir dir_;
};

// The report text of `lines`, each record ended by CR LF.
inline std::string records(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// A deck title line padded to the 80 columns in which it is echoed after one blank.
inline std::string echoed_title(const std::string& title) {
  return " " + title + std::string(80 - title.size(), ' ');
}

}  // namespace quelm::testing
