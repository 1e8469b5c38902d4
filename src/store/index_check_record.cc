/*
 * Reads, writes and judges the one-line text record that caches the outcome of an index file
 * check. A record holds the magic text, the file identity taken from stat, the sorted-part extent,
 * the upper flag and the seen time, closed by an FNV-1a sum of everything before it. RecordText
 * makes that line; ReadIndexCheckRecord parses it back and then rebuilds it to compare byte for
 * byte. Writes go to a temporary name that is renamed over the record. RecordVouchesFor and
 * TailBytesHint compare a read record with a fresh identity from IdentityOfPath or
 * IdentityOfOpenFile.
 */
#include "store/index_check_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "store/dataset_paths.h"

namespace jb {

namespace {

constexpr const char* kMagic = "jotterbase index check 1";
// Upper bound on a record file read back; a longer file is refused rather than parsed.
constexpr std::size_t kMaxRecord = 1024;

std::int64_t Ns(const struct timespec& t) {
    // Seconds and nanoseconds are joined into one signed count; 1 s and 500 ns give 1000000500.
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
}

bool IdentityOf(const struct stat& st, IndexFileIdentity& identity) {
    // Only regular files get an identity, and no field is written before this test, so on false
    // the caller's identity is left as it was.
    if (!S_ISREG(st.st_mode)) return false;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.inode = static_cast<std::uint64_t>(st.st_ino);
    identity.size = static_cast<std::int64_t>(st.st_size);
    identity.modifiedNs = Ns(st.st_mtim);
    identity.changedNs = Ns(st.st_ctim);
    return true;
}

// FNV-1a: enough to tell a record cut short or garbled from a whole one.
std::uint64_t Checksum(const char* text, std::size_t size) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
    return h;
}

std::string RecordText(const IndexCheckRecord& r) {
    char body[512];
    const int n = std::snprintf(body, sizeof body,
                                "%s device=%" PRIu64 " inode=%" PRIu64 " size=%" PRId64 " mtime=%" PRId64 " ctime=%" PRId64
                                " sorted=%" PRId64 " lines=%" PRId64 " upper=%d seen=%" PRId64,
                                kMagic, r.file.device, r.file.inode, r.file.size, r.file.modifiedNs, r.file.changedNs,
                                r.sortedEnd, r.sortedLines, r.upper ? 1 : 0, r.seenNs);
    // The sum is taken over the body alone; the reader compares the whole rebuilt line, sum
    // included, with the file's text.
    std::string text(body, static_cast<std::size_t>(n));
    char sum[40];
    std::snprintf(sum, sizeof sum, " sum=%016" PRIx64 "\n", Checksum(text.data(), text.size()));
    return text + sum;
}

// The grain of the file system's times: files whose times have no part below the second come
// from one that keeps whole seconds (or two), any other from one that stamps them with the
// kernel's clock tick.
std::int64_t TimeGrainNs(const IndexFileIdentity& file) {
    // modifiedNs 5000000000 and changedNs 7000000000 give a grain of 2 s; one nanosecond past a
    // whole second in either time gives 20 ms.
    const bool wholeSeconds = file.modifiedNs % 1000000000 == 0 && file.changedNs % 1000000000 == 0;
    return wholeSeconds ? 2000000000 : 20000000;
}

}  // namespace

bool IdentityOfOpenFile(int fd, IndexFileIdentity& identity) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && IdentityOf(st, identity);
}

bool IdentityOfPath(const std::string& path, IndexFileIdentity& identity) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && IdentityOf(st, identity);
}

std::int64_t FileClockNowNs() {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
    return Ns(t);
}

std::optional<IndexCheckRecord> ReadIndexCheckRecord(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[kMaxRecord + 1];
    std::size_t size = 0;
    for (;;) {
        // Asking for one byte past kMaxRecord tells an oversized file apart from one exactly
        // kMaxRecord bytes long.
        const ssize_t n = ::read(fd, text + size, kMaxRecord + 1 - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<std::size_t>(n);
        if (size > kMaxRecord) break;
    }
    ::close(fd);
    // Empty text, oversized text or text without a final newline means a write cut short or a
    // foreign file; otherwise the newline becomes the terminator sscanf needs.
    if (size == 0 || size > kMaxRecord || text[size - 1] != '\n') return std::nullopt;
    text[size - 1] = '\0';
    IndexCheckRecord r;
    int upper = 0;
    std::uint64_t sum = 0;
    int consumed = 0;
    const std::string format = std::string(kMagic) +
                               " device=%" SCNu64 " inode=%" SCNu64 " size=%" SCNd64 " mtime=%" SCNd64 " ctime=%" SCNd64
                               " sorted=%" SCNd64 " lines=%" SCNd64 " upper=%d seen=%" SCNd64 " sum=%16" SCNx64 "%n";
    // sscanf counts only assigned conversions and not %n, so ten means every field parsed.
    if (std::sscanf(text, format.c_str(), &r.file.device, &r.file.inode, &r.file.size, &r.file.modifiedNs,
                    &r.file.changedNs, &r.sortedEnd, &r.sortedLines, &upper, &r.seenNs, &sum, &consumed) != 10)
        return std::nullopt;
    // consumed must reach the end of the line, so trailing text is refused; upper must be exactly
    // 0 or 1, as RecordText writes it.
    if (static_cast<std::size_t>(consumed) != size - 1 || (upper != 0 && upper != 1)) return std::nullopt;
    r.upper = upper == 1;
    // The record must be the very text this program writes for these values.
    if (RecordText(r) != std::string(text, size - 1) + "\n") return std::nullopt;
    // Loads rely on 0 <= sortedLines <= sortedEnd <= size; a record with size 100 and sortedEnd
    // 120 is refused.
    if (r.file.size < 0 || r.sortedEnd < 0 || r.sortedEnd > r.file.size || r.sortedLines < 0 ||
        r.sortedLines > r.sortedEnd)
        return std::nullopt;
    return r;
}

void WriteIndexCheckRecord(const std::string& path, const IndexCheckRecord& record) {
    const std::string text = RecordText(record);
    // A name of its own for each process, so that two writing at once never mix their bytes.
    static std::atomic<unsigned> serial{0};
    // The process ID separates processes and the counter separates calls within one, as in
    // NAME.ixc.4711-0 and then NAME.ixc.4711-1.
    const std::string temp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    // rename replaces the record in one step, so readers see the old text or the new; on any
    // failure the temporary file is removed.
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

bool RecordVouchesFor(const IndexCheckRecord& record, const IndexFileIdentity& now) {
    // Any difference in device, inode, size or either time rules the record out, as does the
    // seenNs of 0 that Commit writes.
    if (!(record.file == now) || record.seenNs <= 0) return false;
    const std::int64_t grain = TimeGrainNs(record.file);
    // Both times must lie more than a grain before seenNs: with a 20 ms grain and mtime at 10.000
    // s, seenNs at 10.015 s does not vouch and 10.030 s does.
    return record.file.modifiedNs + grain < record.seenNs && record.file.changedNs + grain < record.seenNs;
}

std::optional<std::int64_t> TailBytesHint(const IndexCheckRecord& record, const IndexFileIdentity& now) {
    // Times are not compared here, so a file appended to since the record still gets a hint; a
    // shrunken file or another inode gets none.
    if (record.file.device != now.device || record.file.inode != now.inode || now.size < record.file.size)
        return std::nullopt;
    // sortedEnd 1000 and a file now 1500 bytes long give 500; the result is never negative for a
    // record from ReadIndexCheckRecord.
    return now.size - record.sortedEnd;
}

std::string IndexCheckRecordPath(const std::string& dataSet) { return CompanionPath(dataSet, ".ixc"); }

}  // namespace jb
