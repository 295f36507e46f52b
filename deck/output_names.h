// What an output file name read from the deck may be: a plain file name in the run folder that
// names no other file of the run. The names are compared as text and, for files that already
// exist, by the file they name, so that two spellings of one file collide.
#pragma once

#include <array>
#include <string>

#include "state/run_files.h"

namespace quelm::inline QUELM_PRECISION_NS::deck {

// Refuses, at the deck line just read, the output name in `field` ("report" or "summary" is
// `what`) when it is blank, leaves the run folder, holds a control byte, names the deck,
// OTNAM.TXT, RESTAR3C.DAT, quelm.lock, HISTORY.CSV or `other` (the report name when checking the
// summary, "" else), or names an existing symbolic link or something that is not a regular file.
void check_output_name(const RunFiles& files, const char* what, const std::array<char, 12>& field,
                       const std::string& other);

// Refuses a snapshot prefix whose snapshot names would leave the run folder.
void check_snapshot_prefix(const RunFiles& files, const std::array<char, 2>& prefix);

}  // namespace quelm::inline QUELM_PRECISION_NS::deck
