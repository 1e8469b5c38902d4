#include "search/phrase_cache.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "search/phrase_grams.h"

namespace jb::search {

namespace {

constexpr char kMagic[8] = {'J', 'B', 'P', 'H', 'R', 'A', 'S', 'E'};
constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kHeaderSize = 96;
constexpr std::size_t kHeaderChecked = 80;  // the bytes the header's checksum covers
constexpr std::int64_t kTailBytes = 4096;
constexpr unsigned kMinBits = 12;
constexpr unsigned kMaxBits = 21;
// Bodies are read in windows of at least this many bytes.
constexpr std::size_t kReadWindow = std::size_t{1} << 20;
// Below this many bytes of bodies the cache is made in one thread.
constexpr std::int64_t kThreadBytes = std::int64_t{32} << 20;

std::uint64_t Load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
std::uint32_t Load32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store64(unsigned char* p, std::uint64_t v) { std::memcpy(p, &v, 8); }
void Store32(unsigned char* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

bool PreadAll(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// The checksum of the data file's bytes just before `covered`: a data file put in the place of
// the one the cache was made from (same inode, a new file) shows other bytes there.
std::optional<std::uint64_t> TailChecksum(int dataFd, std::int64_t covered) {
    const std::int64_t from = std::max<std::int64_t>(0, covered - kTailBytes);
    std::string bytes(static_cast<std::size_t>(covered - from), '\0');
    if (!bytes.empty() && !PreadAll(dataFd, bytes.data(), bytes.size(), static_cast<std::uint64_t>(from)))
        return std::nullopt;
    return CacheChecksum(bytes.data(), bytes.size(), static_cast<std::uint64_t>(covered));
}

unsigned VarintSize(std::uint32_t v) {
    unsigned n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// Calls f(body number, bytes, size) for each body, read in windows of the data file in the
// bodies' order (they are sorted by start). False when a read fails or `stopped` says so before
// a window is read.
template <class F>
bool ForEachBodyText(int dataFd, const std::vector<CachedBody>& bodies, const std::function<bool()>& stopped, F&& f) {
    std::vector<char> buffer;
    std::size_t k = 0;
    while (k < bodies.size()) {
        if (stopped && stopped()) return false;
        // A window from this body's start on, taking whole every body that ends within it.
        const std::int64_t start = bodies[k].start;
        std::int64_t end = std::max<std::int64_t>(bodies[k].end, start + static_cast<std::int64_t>(kReadWindow));
        std::size_t last = k;
        std::int64_t needed = bodies[k].end;
        while (last + 1 < bodies.size() && bodies[last + 1].end <= end) needed = std::max<std::int64_t>(needed, bodies[++last].end);
        buffer.resize(static_cast<std::size_t>(needed - start));
        if (!PreadAll(dataFd, buffer.data(), buffer.size(), static_cast<std::uint64_t>(start))) return false;
        for (; k <= last; ++k)
            f(static_cast<std::uint32_t>(k), buffer.data() + (bodies[k].start - start),
              static_cast<std::size_t>(bodies[k].end - bodies[k].start));
    }
    return true;
}

// Calls f(bucket, body) once for each bucket from `lo` to below `hi` that a body's grams fall
// in, the bodies taken in order. The pairs are gathered for many bodies at a time and sorted by
// bucket, so that the tables indexed by bucket are walked in order rather than at random: with a
// million buckets, random steps through them cost more than all else.
template <class F>
bool ForEachBucketOfEachBody(int dataFd, const std::vector<CachedBody>& bodies, unsigned bits, std::uint32_t lo,
                             std::uint32_t hi, const std::function<bool()>& stopped, F&& f) {
    constexpr std::size_t kPairsAtOnce = std::size_t{4} << 20;
    constexpr unsigned kDigitBits = 11;
    std::vector<std::uint64_t> pairs, sorted;  // bucket in the top 32 bits, body below
    pairs.reserve(kPairsAtOnce + 65536);
    std::vector<std::size_t> count(std::size_t{1} << kDigitBits);
    auto flush = [&] {
        // A stable sort by bucket, a digit at a time: the bodies of a bucket stay in order.
        sorted.resize(pairs.size());
        for (unsigned shift = 32; shift < 32 + bits; shift += kDigitBits) {
            std::fill(count.begin(), count.end(), 0);
            for (std::uint64_t p : pairs) ++count[(p >> shift) & (count.size() - 1)];
            std::size_t at = 0;
            for (std::size_t& c : count) at += std::exchange(c, at);
            for (std::uint64_t p : pairs) sorted[count[(p >> shift) & (count.size() - 1)]++] = p;
            pairs.swap(sorted);
        }
        std::uint64_t previous = ~std::uint64_t{0};
        for (std::uint64_t p : pairs)
            if (p != previous) {
                previous = p;
                f(static_cast<std::uint32_t>(p >> 32), static_cast<std::uint32_t>(p));
            }
        pairs.clear();
    };
    const bool read = ForEachBodyText(dataFd, bodies, stopped, [&](std::uint32_t k, const char* text, std::size_t size) {
        ForEachBodyGram(text, size, [&](std::uint64_t h) {
            const auto b = static_cast<std::uint32_t>(h >> (64 - bits));
            if (b >= lo && b < hi) pairs.push_back(std::uint64_t{b} << 32 | k);
        });
        if (pairs.size() >= kPairsAtOnce) flush();
    });
    if (!read) return false;
    flush();
    return true;
}

// Runs share(lo, hi) for `threads` shares of the buckets 0..buckets-1 at once, each in a thread
// of its own (the shares touch disjoint parts of every table); true when every share did.
template <class F>
bool InShares(unsigned threads, std::size_t buckets, F&& share) {
    std::vector<char> done(threads, 0);
    auto run = [&](unsigned t) {
        done[t] = share(static_cast<std::uint32_t>(buckets * t / threads), static_cast<std::uint32_t>(buckets * (t + 1) / threads));
    };
    std::vector<std::thread> helpers;
    unsigned t = 1;
    try {
        for (; t < threads; ++t) helpers.emplace_back(run, t);
    } catch (const std::system_error&) {
        // No more threads to be had: this one takes the rest.
    }
    for (unsigned rest = t; rest < threads; ++rest) run(rest);
    run(0);
    for (std::thread& h : helpers) h.join();
    return std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
}

// A file created for writing, removed again unless kept.
class WorkFile {
public:
    explicit WorkFile(std::string path) : path_(std::move(path)) {
        ::unlink(path_.c_str());
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    }
    ~WorkFile() {
        if (map_) ::munmap(map_, size_);
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    bool Ok() const { return fd_ >= 0; }
    // Gives the file its size, with the disk space reserved (writing through the mapping into
    // space the disk does not have would stop the program), and maps it.
    unsigned char* Map(std::size_t size) {
        if (size == 0 || ::posix_fallocate(fd_, 0, static_cast<off_t>(size)) != 0) return nullptr;
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (p == MAP_FAILED) return nullptr;
        map_ = p;
        size_ = size;
        return static_cast<unsigned char*>(p);
    }
    bool RenameTo(const std::string& target) {
        if (::munmap(map_, size_) != 0) return false;
        map_ = nullptr;
        if (::close(fd_) != 0) {
            fd_ = -1;
            return false;
        }
        fd_ = -1;
        if (::rename(path_.c_str(), target.c_str()) != 0) return false;
        kept_ = true;
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    void* map_ = nullptr;
    std::size_t size_ = 0;
    bool kept_ = false;
};

// Removes the work files of programs that stopped while making the cache (their process is
// gone), which would otherwise stay beside the data set.
void RemoveDeadWorkFiles(const std::string& path) {
    const std::filesystem::path cache(path);
    const std::string prefix = cache.filename().string() + ".";
    std::error_code error;
    for (std::filesystem::directory_iterator it(cache.parent_path(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
    }
}

}  // namespace

std::uint64_t CacheChecksum(const void* data, std::size_t size, std::uint64_t seed) {
    const auto* p = static_cast<const unsigned char*>(data);
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
    std::uint64_t h = seed * k1 ^ (size * k2);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) h = std::rotl((h ^ Load64(p + i)) * k1, 29) * k2;
    std::uint64_t rest = 0;
    for (std::size_t j = 0; i + j < size; ++j) rest |= static_cast<std::uint64_t>(p[i + j]) << (8 * j);
    h = std::rotl((h ^ rest) * k1, 29) * k2;
    h ^= h >> 32;
    h *= k1;
    h ^= h >> 29;
    return h;
}

PhraseCache::~PhraseCache() {
    if (fd_ >= 0) ::close(fd_);
}

bool PhraseCache::ReadAt(void* buffer, std::size_t size, std::uint64_t offset) const {
    return PreadAll(fd_, buffer, size, offset);
}

std::unique_ptr<PhraseCache> PhraseCache::Open(const std::string& path, int dataFd) {
    std::unique_ptr<PhraseCache> c(new PhraseCache);
    c->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (c->fd_ < 0) return nullptr;
    struct stat file {};
    if (::fstat(c->fd_, &file) != 0 || !S_ISREG(file.st_mode)) return nullptr;
    unsigned char h[kHeaderSize];
    if (static_cast<std::uint64_t>(file.st_size) < kHeaderSize || !c->ReadAt(h, kHeaderSize, 0)) return nullptr;
    if (std::memcmp(h, kMagic, 8) != 0 || Load32(h + 8) != kVersion) return nullptr;
    if (CacheChecksum(h, kHeaderChecked, 0) != Load64(h + 80)) return nullptr;
    c->bits_ = Load32(h + 12);
    c->dataDevice_ = Load64(h + 16);
    c->dataInode_ = Load64(h + 24);
    const std::uint64_t covered = Load64(h + 32);
    const std::uint64_t tail = Load64(h + 40);
    const std::uint64_t bodyCount = Load64(h + 48);
    c->postingsSize_ = Load64(h + 56);
    if (c->bits_ < kMinBits || c->bits_ > kMaxBits || covered > INT32_MAX || bodyCount > covered) return nullptr;
    const std::uint64_t buckets = std::uint64_t{1} << c->bits_;
    c->offsetsAt_ = kHeaderSize + bodyCount * 8;
    c->checksumsAt_ = c->offsetsAt_ + (buckets + 1) * 8;
    c->postingsAt_ = c->checksumsAt_ + buckets * 4;
    if (c->postingsSize_ > static_cast<std::uint64_t>(file.st_size) ||
        c->postingsAt_ + c->postingsSize_ != static_cast<std::uint64_t>(file.st_size))
        return nullptr;
    c->covered_ = static_cast<std::int64_t>(covered);
    c->tail_ = tail;
    if (!c->Serves(dataFd)) return nullptr;
    c->bodies_.resize(bodyCount);
    if (bodyCount > 0 && !c->ReadAt(c->bodies_.data(), bodyCount * 8, kHeaderSize)) return nullptr;
    if (CacheChecksum(c->bodies_.data(), bodyCount * 8, 1) != Load64(h + 64)) return nullptr;
    static_assert(sizeof(CachedBody) == 8);
    for (std::size_t k = 0; k < c->bodies_.size(); ++k) {
        const CachedBody& b = c->bodies_[k];
        if (b.start < 0 || b.end <= b.start || b.end > c->covered_ || (k > 0 && !(c->bodies_[k - 1] < b))) return nullptr;
    }
    return c;
}

bool PhraseCache::Serves(int dataFd) const {
    // Made from this data file, which still holds the bytes it held then (a new file given the
    // inode of an old one shows other bytes before the covered length).
    struct stat data {};
    return ::fstat(dataFd, &data) == 0 && dataDevice_ == static_cast<std::uint64_t>(data.st_dev) &&
           dataInode_ == static_cast<std::uint64_t>(data.st_ino) && data.st_size >= covered_ &&
           TailChecksum(dataFd, covered_) == tail_;
}

std::optional<std::vector<std::uint32_t>> PhraseCache::Candidates(const std::vector<std::uint64_t>& grams) const {
    struct List {
        std::uint32_t bucket;
        std::uint64_t at, size;
    };
    std::vector<List> lists;
    for (std::uint64_t gram : grams) {
        const auto bucket = static_cast<std::uint32_t>(gram >> (64 - bits_));
        unsigned char range[16];
        if (!ReadAt(range, sizeof range, offsetsAt_ + std::uint64_t{bucket} * 8)) return std::nullopt;
        const std::uint64_t from = Load64(range), to = Load64(range + 8);
        if (from > to || to > postingsSize_) return std::nullopt;
        lists.push_back({bucket, from, to - from});
    }
    std::sort(lists.begin(), lists.end(),
              [](const List& a, const List& b) { return a.size != b.size ? a.size < b.size : a.bucket < b.bucket; });
    lists.erase(std::unique(lists.begin(), lists.end(), [](const List& a, const List& b) { return a.bucket == b.bucket; }),
                lists.end());
    std::vector<std::uint32_t> found, next;
    std::vector<unsigned char> bytes;
    bool first = true;
    for (const List& list : lists) {
        // Reading and decoding a list costs about a nanosecond a byte; searching a candidate's
        // body costs microseconds: a list far longer than the candidates is not worth reading.
        if (!first && list.size > 2048 * found.size() + 4096) break;
        bytes.resize(list.size);
        unsigned char sum[4];
        if (!ReadAt(sum, 4, checksumsAt_ + std::uint64_t{list.bucket} * 4)) return std::nullopt;
        if (list.size > 0 && !ReadAt(bytes.data(), list.size, postingsAt_ + list.at)) return std::nullopt;
        if (static_cast<std::uint32_t>(CacheChecksum(bytes.data(), bytes.size(), list.bucket)) != Load32(sum))
            return std::nullopt;
        next.clear();
        std::uint64_t value = 0;
        bool have = false;
        std::size_t i = 0;
        while (i < bytes.size()) {
            std::uint64_t v = 0;
            for (unsigned shift = 0;; shift += 7) {
                if (i == bytes.size() || shift > 28) return std::nullopt;
                const unsigned char b = bytes[i++];
                v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
                if (!(b & 0x80)) break;
            }
            value = have ? value + v + 1 : v;
            have = true;
            if (value >= bodies_.size()) return std::nullopt;
            next.push_back(static_cast<std::uint32_t>(value));
        }
        if (first) {
            found.swap(next);
            first = false;
        } else {
            std::vector<std::uint32_t> both;
            std::set_intersection(found.begin(), found.end(), next.begin(), next.end(), std::back_inserter(both));
            found.swap(both);
        }
        if (found.empty()) break;
    }
    return found;
}

bool BuildPhraseCache(const std::string& path, int dataFd, const std::vector<HeaderRecord>& headers, unsigned threads,
                      const std::function<bool()>& stopped) {
    struct stat data {};
    if (::fstat(dataFd, &data) != 0) return false;
    std::vector<CachedBody> bodies;
    for (const HeaderRecord& r : headers)
        if (!r.IsDeleted() && r.start >= 0 && r.end > r.start && r.end <= data.st_size) bodies.push_back({r.start, r.end});
    std::sort(bodies.begin(), bodies.end());
    bodies.erase(std::unique(bodies.begin(), bodies.end()), bodies.end());
    const std::int64_t covered = bodies.empty() ? 0 : std::max_element(bodies.begin(), bodies.end(), [](auto& a, auto& b) {
                                                           return a.end < b.end;
                                                       })->end;
    // About a bucket for every 32 bytes of bodies: a body's grams then fill few of the buckets,
    // even a body of megabytes, which would otherwise be named for almost every phrase.
    std::int64_t bodyBytes = 0;
    for (const CachedBody& b : bodies) bodyBytes += b.end - b.start;
    const unsigned bits =
        std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(static_cast<std::uint64_t>(bodyBytes) / 32)), kMinBits, kMaxBits);
    const std::size_t buckets = std::size_t{1} << bits;

    // The work name is this program's own (and this call's), so that two programs making the
    // cache at once do not write into one file; the last rename wins, and both files are whole.
    RemoveDeadWorkFiles(path);
    static std::atomic<unsigned> calls{0};
    WorkFile work(path + "." + std::to_string(::getpid()) + "." + std::to_string(calls++) + ".tmp");
    if (!work.Ok()) return false;

    // First pass: how many bytes each bucket's list takes.
    std::vector<std::uint32_t> last(buckets, UINT32_MAX);
    std::vector<std::uint64_t> offsets(buckets + 1, 0);
    // Each pass reads every body; its threads share out the buckets.
    if (threads == 0) threads = bodyBytes < kThreadBytes ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    bool read = InShares(threads, buckets, [&](std::uint32_t lo, std::uint32_t hi) {
        return ForEachBucketOfEachBody(dataFd, bodies, bits, lo, hi, stopped, [&](std::uint32_t b, std::uint32_t k) {
            offsets[b + 1] += VarintSize(last[b] == UINT32_MAX ? k : k - last[b] - 1);
            last[b] = k;
        });
    });
    if (!read) return false;
    for (std::size_t b = 0; b < buckets; ++b) offsets[b + 1] += offsets[b];
    const std::uint64_t postings = offsets[buckets];
    const std::uint64_t offsetsAt = kHeaderSize + bodies.size() * 8;
    const std::uint64_t checksumsAt = offsetsAt + (buckets + 1) * 8;
    const std::uint64_t postingsAt = checksumsAt + buckets * 4;
    unsigned char* out = work.Map(static_cast<std::size_t>(postingsAt + postings));
    if (!out) return false;

    // Second pass: the lists themselves.
    std::vector<std::uint64_t> cursor(offsets.begin(), offsets.end() - 1);
    std::fill(last.begin(), last.end(), UINT32_MAX);
    unsigned char* lists = out + postingsAt;
    read = InShares(threads, buckets, [&](std::uint32_t lo, std::uint32_t hi) {
        return ForEachBucketOfEachBody(dataFd, bodies, bits, lo, hi, stopped, [&](std::uint32_t b, std::uint32_t k) {
            std::uint32_t v = last[b] == UINT32_MAX ? k : k - last[b] - 1;
            last[b] = k;
            for (; v >= 0x80; v >>= 7) lists[cursor[b]++] = static_cast<unsigned char>(v | 0x80);
            lists[cursor[b]++] = static_cast<unsigned char>(v);
        });
    });
    if (!read) return false;
    for (std::size_t b = 0; b < buckets; ++b) {
        Store64(out + offsetsAt + b * 8, offsets[b]);
        Store32(out + checksumsAt + b * 4, static_cast<std::uint32_t>(CacheChecksum(
                                                lists + offsets[b], static_cast<std::size_t>(offsets[b + 1] - offsets[b]), b)));
    }
    Store64(out + offsetsAt + buckets * 8, postings);
    if (!bodies.empty()) std::memcpy(out + kHeaderSize, bodies.data(), bodies.size() * 8);

    const std::optional<std::uint64_t> tail = TailChecksum(dataFd, covered);
    if (!tail) return false;
    unsigned char* h = out;
    std::memset(h, 0, kHeaderSize);
    std::memcpy(h, kMagic, 8);
    Store32(h + 8, kVersion);
    Store32(h + 12, bits);
    Store64(h + 16, static_cast<std::uint64_t>(data.st_dev));
    Store64(h + 24, static_cast<std::uint64_t>(data.st_ino));
    Store64(h + 32, static_cast<std::uint64_t>(covered));
    Store64(h + 40, *tail);
    Store64(h + 48, bodies.size());
    Store64(h + 56, postings);
    Store64(h + 64, CacheChecksum(bodies.data(), bodies.size() * 8, 1));
    Store64(h + 80, CacheChecksum(h, kHeaderChecked, 0));
    // No sync: a cache lost or left half written by a power cut fails its checksums and is made
    // again.
    if (stopped && stopped()) return false;
    return work.RenameTo(path);
}

}  // namespace jb::search
