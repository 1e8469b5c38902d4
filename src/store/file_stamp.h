#pragma once
// What tells one state of a file from another without reading it: device and inode (a pack or
// a rename puts a new file in its place), size, and the modification and change times (any
// write, truncate or utime by any program moves the change time). Two writes within one tick
// of the file system's clock that keep the size leave all of those equal; MarkOwnWrite closes
// that gap for the writes of this program.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace jb {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
    std::int64_t LastChangeNs() const { return modifiedNs > changedNs ? modifiedNs : changedNs; }
};

// How long a file must have been left alone before what is read from it is kept on the strength
// of its stamp (longer than the coarsest file time stamps in use, 2 s on FAT).
inline constexpr std::chrono::seconds kSettleTime{3};

// The stamp of a regular file; nothing for anything else or when it cannot be looked at.
std::optional<FileStamp> StampOf(const std::string& path);

// The wall clock, which the file system's time stamps follow, in nanoseconds.
std::int64_t WallClockNs();

// Run by a writer that holds the data set's lock, right after its write: moves the file's
// modification time back by one nanosecond, to a value no later write can give it (a write
// takes the clock's time, which is at least the value moved from). The stamp then names this
// state of the file alone, even against a write within the same clock tick. Nothing when the
// file system keeps coarser times (the value did not stick) or the file cannot be touched.
std::optional<FileStamp> MarkOwnWrite(const std::string& path);

}  // namespace jb
