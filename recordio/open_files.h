// The regular files open on the program's units, by identity: a file may be open for output on
// one unit only, and not at the same time for input on another, so that no unit overwrites a
// file that another unit reads or writes, whatever name each was given.
#pragma once

#include <string>

#include "recordio/recordio.h"

namespace quelm::recordio::detail {

// The identity of an open descriptor; false when it is not a regular file.
bool regular_identity(int fd, FileIdentity& id);

// Records `id` as open on a unit named `name` (owned by the unit, valid while it is open);
// throws RunError when it is open for output elsewhere, or, for an output, open at all.
void register_open_file(const void* unit, const std::string* name, const FileIdentity& id,
                        bool output, const std::string& opening);
void unregister_open_file(const void* unit) noexcept;

}  // namespace quelm::recordio::detail
