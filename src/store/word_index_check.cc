#include "store/word_index_check.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "store/index_check_record.h"
#include "store/index_text.h"
#include "store/index_words.h"
#include "store/io_error.h"
#include "store/memory_tuning.h"

namespace jb {

using index_text::IsUpper;
using index_text::SplitLines;

namespace {

std::atomic<void (*)()> checkStartHook{nullptr};

// A tail after a sorted part a check record vouches for is read by MapFile itself up to this
// length (a few milliseconds), by the check's thread beyond it.
constexpr std::size_t kTailReadAtOnce = std::size_t{1} << 20;

// Reads `size` bytes at `offset` or says why not.
bool ReadAt(int fd, char* into, std::size_t size, std::size_t offset, std::string& error) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "The index file became shorter while it was read";
            return false;
        }
        into += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

WordIndex::FileCheck::~FileCheck() {
    stop = true;
    if (thread.joinable()) thread.join();
    if (fd >= 0) ::close(fd);
}

void WordIndex::FileCheck::Run() {
    try {
        // The window's start-up goes first.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
        if (auto hook = checkStartHook.load()) hook();
        seenNs = FileClockNowNs();
        Scan();
        if (outcome == Outcome::kFit && knownSortedEnd == 0 && !recordPath.empty()) LeaveRecord();
    } catch (const std::exception& e) {
        outcome = Outcome::kFailed;
        error = e.what();
    }
    ended.store(true, std::memory_order_release);
}

void WordIndex::FileCheck::RunHere() {
    try {
        Scan();
    } catch (const std::exception& e) {
        outcome = Outcome::kFailed;
        error = e.what();
    }
    ended.store(true, std::memory_order_release);
}

void WordIndex::FileCheck::LeaveRecord() const {
    IndexCheckRecord record;
    if (!IdentityOfOpenFile(fd, record.file) || record.file.size != static_cast<std::int64_t>(size)) return;
    record.sortedEnd = static_cast<std::int64_t>(prefixEnd);
    record.sortedLines = static_cast<std::int64_t>(prefixLines);
    record.upper = upper;
    record.seenNs = seenNs;
    WriteIndexCheckRecord(recordPath, record);
}

void WordIndex::FileCheck::Scan() {
    std::vector<char> buf(kBuffer);
    std::size_t base = knownSortedEnd;  // the file offset of buf[0]
    std::size_t have = 0;  // bytes in buf
    std::size_t pos = 0;   // the next line's start in buf
    std::string prevCopy;
    std::string_view prev;
    bool havePrev = false;
    bool inTail = knownSortedEnd > 0;
    if (inTail) {
        if (size - knownSortedEnd > size / 8) {
            outcome = Outcome::kUnfit;
            return;
        }
        prefixEnd = knownSortedEnd;
        tail.reserve(size - knownSortedEnd);
    }
    for (;;) {
        // One pass over the line: its word (up to "=" or the line end) is looked at for
        // capitals, and the first CR or LF after it must be a CR followed by LF.
        const char* line = buf.data() + pos;
        const char* limit = buf.data() + have;
        const char* q = line;
        bool capital = false;
        for (; q < limit && *q != '=' && *q != '\r' && *q != '\n'; ++q) capital |= IsUpper(static_cast<unsigned char>(*q));
        while (q < limit && *q != '\r' && *q != '\n') ++q;
        if (q + 1 >= limit) {  // the line end is not all in the buffer
            if (base + have == size) {
                if (pos < have) outcome = Outcome::kUnfit;  // no line end at the end
                break;
            }
            if (stop) return;
            if (havePrev && prev.data() != prevCopy.data()) {
                prevCopy.assign(prev);
                prev = prevCopy;
            }
            std::memmove(buf.data(), buf.data() + pos, have - pos);
            base += pos;
            have -= pos;
            pos = 0;
            if (have == buf.size()) {
                if (buf.size() > kMaxLine + 2) {
                    outcome = Outcome::kUnfit;
                    break;
                }
                buf.resize(buf.size() * 2);
            }
            const std::size_t want = std::min(buf.size() - have, size - (base + have));
            if (!ReadAt(fd, buf.data() + have, want, base + have, error)) {
                outcome = Outcome::kFailed;
                return;
            }
            have += want;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(q - line);
        if (*q != '\r' || q[1] != '\n' || length == 0 || length > kMaxLine) {
            outcome = Outcome::kUnfit;
            break;
        }
        const std::size_t start = base + pos;
        pos += length + 2;
        const std::string_view current(line, length);
        upper |= capital;
        if (!inTail) {
            if (!havePrev || CompareEntries(prev, current) <= 0) {
                ++prefixLines;
                prev = current;
                havePrev = true;
                continue;
            }
            // A long tail would make a large run in memory, and the file is no longer one
            // this program keeps: it is read whole.
            if (size - start > size / 8) {
                outcome = Outcome::kUnfit;
                break;
            }
            inTail = true;
            prefixEnd = start;
            tail.reserve(size - start);
        }
        tail.append(line, length + 2);
    }
    if (!inTail) prefixEnd = size;
}

// ---- The list's members for its mapped file -----------------------------------------------

void WordIndex::SetCheckStartHookForTests(void (*hook)()) { checkStartHook.store(hook); }

void WordIndex::DropFile() {
    check_.reset();
    if (file_) ::munmap(const_cast<char*>(file_), fileMapped_);
    file_ = nullptr;
    fileMapped_ = fileEnd_ = fileLines_ = 0;
}

std::int64_t WordIndex::MapFile(const std::string& path, const std::string& recordPath) {
    Clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    if (size == 0) {
        ::close(fd);
        return 0;
    }
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        ::close(fd);
        return -1;
    }
    file_ = static_cast<const char*>(map);
    fileMapped_ = size;
    auto check = std::make_unique<FileCheck>();
    check->fd = fd;
    check->path = path;
    check->size = size;
    check->recordPath = recordPath;
    IndexFileIdentity identity;
    std::optional<IndexCheckRecord> record;
    // The record must name the file as it was mapped: one that has grown since is checked.
    if (!recordPath.empty() && IdentityOfOpenFile(fd, identity) && identity.size == static_cast<std::int64_t>(size))
        record = ReadIndexCheckRecord(recordPath);
    if (record && RecordVouchesFor(*record, identity) && record->sortedEnd >= 2 && record->sortedLines > 0 &&
        file_[record->sortedEnd - 2] == '\r' && file_[record->sortedEnd - 1] == '\n') {
        // Checked before and not changed since: the sorted part is taken as the record says.
        fileEnd_ = static_cast<std::size_t>(record->sortedEnd);
        fileLines_ = static_cast<std::size_t>(record->sortedLines);
        upperInWords_ = record->upper;
        size_ = fileLines_;
        if (fileEnd_ == size) return static_cast<std::int64_t>(size);  // the check goes with `check`
        check->knownSortedEnd = fileEnd_;
        check->prefixEnd = fileEnd_;
        check->prefixLines = fileLines_;
        check->upper = upperInWords_;
        if (size - fileEnd_ <= kTailReadAtOnce) {
            // Read at once: on a thread of its own it would only make the first use of the list
            // wait for the thread's turn on a busy machine.
            check->RunHere();
            check_ = std::move(check);
            settled_.store(false, std::memory_order_release);
            FinishCheck();
            return static_cast<std::int64_t>(size);
        }
    }
    try {
        check->thread = std::thread([c = check.get()] { c->Run(); });
    } catch (...) {
        check.reset();
        DropFile();
        return -1;
    }
    check_ = std::move(check);
    settled_.store(false, std::memory_order_release);
    return static_cast<std::int64_t>(size);
}

void WordIndex::ThrowFailure() const { throw IoError(failurePath_, failure_); }

bool WordIndex::CheckEnded() const {
    return settled_.load(std::memory_order_acquire) || (check_ && check_->ended.load(std::memory_order_acquire));
}

void WordIndex::FinishCheck() {
    std::lock_guard<std::mutex> lock(checkMutex_);
    if (settled_.load(std::memory_order_acquire)) return;
    std::unique_ptr<FileCheck> check = std::move(check_);
    if (check->thread.joinable()) check->thread.join();
    const std::string path = check->path;
    std::string why;
    // Reads and sorts the file whole, as a file not in our form is.
    auto readWhole = [&] {
        std::string text;
        text.reserve(check->size);
        AdviseHugePages(text.data(), check->size);
        text.resize(check->size);
        if (!ReadAt(check->fd, text.data(), text.size(), 0, why)) return;
        check.reset();
        DropFile();
        text_.clear();
        extra_.clear();
        runs_.clear();
        fences_.clear();
        size_ = 0;
        upperInWords_ = false;
        try {
            TakeText(std::move(text));
        } catch (const std::length_error& e) {
            why = e.what();
        }
    };
    if (check->outcome == FileCheck::Outcome::kFailed) {
        why = check->error.empty() ? "The index file cannot be read" : check->error;
    } else if (check->outcome == FileCheck::Outcome::kUnfit) {
        readWhole();
    } else {
        fileEnd_ = check->prefixEnd;
        fileLines_ = check->prefixLines;
        upperInWords_ = check->upper;
        size_ = fileLines_;
        bool fits = true;
        if (!check->tail.empty()) {
            // The tail joins as a run of its own, unless one of its lines equals another line:
            // the file order of equal lines is kept only by sorting the file whole.
            extra_.assign(check->tail.begin(), check->tail.end());
            std::vector<Ref> run;
            SplitLines(std::string_view(extra_.data(), extra_.size()), [&](std::size_t start, std::size_t length) {
                run.push_back((static_cast<Ref>(text_.size() + start) << 24) | length);
            });
            auto less = [this](Ref a, Ref b) { return CompareEntries(Line(a), Line(b)) < 0; };
            std::stable_sort(run.begin(), run.end(), less);
            for (std::size_t i = 0; i < run.size() && fits; ++i)
                fits = (i == 0 || CompareEntries(Line(run[i - 1]), Line(run[i])) != 0) && !FileContains(Line(run[i]));
            if (fits) {
                size_ += run.size();
                runs_.push_back(std::move(run));
                fences_.emplace_back();
                MakeFences(0);
            } else {
                extra_.clear();
                extra_.shrink_to_fit();
            }
        }
        if (fits) check.reset();
        else readWhole();
    }
    if (!why.empty()) {
        check.reset();
        DropFile();
        text_.clear();
        text_.shrink_to_fit();
        extra_.clear();
        extra_.shrink_to_fit();
        runs_.clear();
        fences_.clear();
        size_ = 0;
        upperInWords_ = false;
        failurePath_ = path;
        failure_ = why;
        pending_.clear();
    }
    settled_.store(true, std::memory_order_release);
    TakePending();
}

void WordIndex::TakePending() {
    if (pending_.empty()) return;
    std::vector<std::string> lines = std::move(pending_);
    pending_.clear();
    AddAll(std::move(lines));
}

bool WordIndex::UncheckedFileContains(std::string_view line) const {
    // A line start is looked for this far back at most: a file without line ends is not one this
    // program wrote, and a miss only costs an entry written twice.
    constexpr std::size_t kLookBack = 1 << 16;
    std::size_t lo = 0, hi = fileMapped_;
    // lo and hi are line starts (or the end); lines before lo sort below the line, from hi on above.
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::size_t floor = mid - std::min(mid - lo, kLookBack);
        std::size_t start = mid;
        while (start > floor && file_[start - 1] != '\n') --start;
        if (start > lo && file_[start - 1] != '\n') return false;
        const char* nl = static_cast<const char*>(std::memchr(file_ + start, '\n', hi - start));
        const std::size_t stop = nl ? static_cast<std::size_t>(nl - file_) : hi;
        std::size_t length = stop - start;
        if (length > 0 && file_[start + length - 1] == '\r') --length;
        const int c = CompareEntries(std::string_view(file_ + start, length), line);
        if (c == 0) return true;
        if (c < 0)
            lo = nl ? stop + 1 : hi;
        else
            hi = start;
    }
    return false;
}

bool WordIndex::HoldsWithoutWaiting(std::string_view line) const {
    if (CheckEnded()) return Contains(line);
    auto below = [](const std::string& a, std::string_view b) { return CompareEntries(a, b) < 0; };
    auto it = std::lower_bound(pending_.begin(), pending_.end(), line, below);
    if (it != pending_.end() && CompareEntries(*it, line) == 0) return true;
    // A sorted part a record vouched for is searched as such; else the whole file, as if sorted.
    return fileEnd_ > 0 ? FileContains(line) : UncheckedFileContains(line);
}

std::size_t WordIndex::HoldBack(std::vector<std::string> lines) {
    std::vector<std::string> fresh;
    for (std::string& line : lines)
        if ((fresh.empty() || CompareEntries(fresh.back(), line) != 0) && !HoldsWithoutWaiting(line))
            fresh.push_back(std::move(line));
    if (fresh.empty()) return 0;
    // The check may have ended meanwhile and its outcome been taken in, with what was held back.
    if (settled_.load(std::memory_order_acquire)) return AddAll(std::move(fresh));
    std::vector<std::string> merged;
    merged.reserve(pending_.size() + fresh.size());
    std::merge(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()),
               std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()), std::back_inserter(merged),
               [](const std::string& a, const std::string& b) { return CompareEntries(a, b) < 0; });
    pending_ = std::move(merged);
    return fresh.size();
}

}  // namespace jb
