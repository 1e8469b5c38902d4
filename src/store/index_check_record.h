#pragma once
// What the background check of an index file found, kept in "NAME.ixc" beside the data set so
// that a file checked once is not read again at every start. It is a cache, not part of the data
// set: a missing, damaged or stale record only means that the file is checked again.
//
// A record names the file by what the system says of it (device, inode, size, modification and
// change times, to the nanosecond) and says when its bytes were last known to be what the check
// read. It vouches for the file only while all of that still holds and the file's times lie
// before that moment by more than the file system's time grain: a program that writes the file
// after that moment gives it a later change time, which no program can set back, so a changed
// file never matches. A record written without such a moment (after this program's own write)
// vouches for nothing; it only tells where the sorted part ends, for deciding when to merge the
// tail.

#include <cstdint>
#include <optional>
#include <string>

namespace jb {

struct IndexFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;  // nanoseconds since 1970
    std::int64_t changedNs = 0;
    bool operator==(const IndexFileIdentity&) const = default;
};

struct IndexCheckRecord {
    IndexFileIdentity file;
    std::int64_t sortedEnd = 0;    // bytes of the sorted part, from the start of the file
    std::int64_t sortedLines = 0;  // lines in it
    bool upper = false;            // some word of the sorted part has a letter "A".."Z"
    std::int64_t seenNs = 0;       // when the bytes were last known (coarse real-time clock); 0: never
};

// The identity of an open file; false when the system cannot say.
bool IdentityOfOpenFile(int fd, IndexFileIdentity& identity);
// The identity of the file at a path; false when there is none.
bool IdentityOfPath(const std::string& path, IndexFileIdentity& identity);
// The real-time clock the kernel stamps files with (the coarse one), in nanoseconds.
std::int64_t FileClockNowNs();

// The record at `path`, when there is one in good order.
std::optional<IndexCheckRecord> ReadIndexCheckRecord(const std::string& path);
// Replaces the record at `path` (written beside it and renamed over it). A failure leaves the
// old record or none; nothing is reported, as the record is only a cache.
void WriteIndexCheckRecord(const std::string& path, const IndexCheckRecord& record);
// Whether the record vouches for the file that now has this identity (see above).
bool RecordVouchesFor(const IndexCheckRecord& record, const IndexFileIdentity& now);
// The bytes appended after the sorted part, when the record tells them for the file that now
// has this identity: the same file, grown or not since the record was made. Only a hint: the
// file may have been changed in place meanwhile.
std::optional<std::int64_t> TailBytesHint(const IndexCheckRecord& record, const IndexFileIdentity& now);

// The record of a data set's index file.
std::string IndexCheckRecordPath(const std::string& dataSet);

}  // namespace jb
