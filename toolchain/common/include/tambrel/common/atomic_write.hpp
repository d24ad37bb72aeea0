#pragma once

#include <cstddef>
#include <ctime>
#include <span>
#include <string>

#include "tambrel/common/result.hpp"

namespace tambrel {

// Whether the bytes are on the disk before the new file takes the old one's
// place. Either way a crash of the program leaves the old content or the new,
// never a part; only a synced write also survives a power failure, at the
// price of waiting for the disk.
enum class Durability { Synced, Unsynced };

// Replaces the content of the file at path (UTF-8) with bytes, so that a
// failure leaves the old content whole: the bytes go to a temporary file
// ".NAME.XXXXXX" beside it, which takes the old file's permission bits (a new
// file's are 0666 less the umask) and is renamed over it once complete. A
// symbolic link is written through to its target, and a file that may not be
// written is refused as opening it would be. A target that is no regular
// file, such as a FIFO or /dev/null, is written into as it is, unsynced. Only
// where the folder takes no new file is the file written in place, and a
// write that fails there puts the old content back. The failure's reason is the system's
// (strerror).
Result<void> writeFileAtomically(const std::string& path, std::span<const std::byte> bytes,
                                 Durability durability);

// Removes the temporary files that writes of path killed part-way left
// beside it: only this process's user's regular files named as those
// writes name them, and only those last changed before `before` (the start
// of the running program), so that a write going on now is never touched.
// Answers how many were removed.
int removeLeftoverTemporaries(const std::string& path, std::time_t before);

}  // namespace tambrel
