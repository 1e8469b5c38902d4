/*
 * Turns a regular file's stat fields into a FileStamp, reads the wall clock in nanoseconds, and
 * moves a file's modification time back one nanosecond so that its stamp differs from any later
 * write's.
 */
#include "store/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace jb {
namespace {

std::int64_t Nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

std::int64_t WallClockNs() {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

std::optional<FileStamp> MarkOwnWrite(const std::string& path) {
    const std::optional<FileStamp> written = StampOf(path);
    if (!written) return std::nullopt;
    const std::int64_t marked = written->modifiedNs - 1;
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(marked / 1'000'000'000);
    times[1].tv_nsec = static_cast<long>(marked % 1'000'000'000);
    // A negative remainder comes only from a time before 1970: marked -1 gives 0 s and -1 ns, set
    // right here to -1 s and 999999999 ns.
    if (times[1].tv_nsec < 0) {
        times[1].tv_nsec += 1'000'000'000;
        times[1].tv_sec -= 1;
    }
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return std::nullopt;
    std::optional<FileStamp> after = StampOf(path);
    // A coarser file system rounds the time, and another inode or size means the file changed
    // meanwhile; either way no stamp is given.
    if (!after || after->modifiedNs != marked || after->inode != written->inode || after->size != written->size)
        return std::nullopt;
    return after;
}

}  // namespace jb
