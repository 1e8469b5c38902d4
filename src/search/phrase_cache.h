#pragma once
// The phrase cache: a file beside the data set (NAME.phx) that tells, for a phrase, which page
// bodies may hold it. It is a cache, not part of the data set: any program may delete it, and one
// that is missing, damaged, foreign or made from another data file is made again.
//
// It lists the bodies it covers (start and end offset in the data file, sorted) and, for each of
// 2^bits buckets, the bodies having a gram (search/phrase_grams.h) whose hash falls in it. A
// body holding a phrase has all of the phrase's grams, so it is among the bodies listed in all
// of their buckets; those candidates are then searched as the scan searches every body. The
// layout (little-endian):
//
//   offset  size  field
//        0     8  "JBPHRASE"
//        8     4  version (2)
//       12     4  bits: the file has 2^bits buckets
//       16     8  device of the data file it was made from
//       24     8  inode of that data file
//       32     8  covered length: the end of the last body listed
//       40     8  checksum of the data file's last 4096 bytes (fewer when shorter) before it
//       48     8  body count B
//       56     8  size of the bucket lists P
//       64     8  checksum of the body table
//       72     8  zero
//       80     8  checksum of the 80 bytes above
//       88     8  zero
//       96  8*B  the bodies, sorted: start and end (signed 32-bit each)
//            8*(2^bits+1)  where each bucket's list starts in the lists, and their end P
//            4*2^bits      checksum of each bucket's list
//            P             the lists: body numbers (ascending) as LEB128 numbers, the first as
//                          itself, each later one less the one before it less one
//
// A data file only grows, through appends, until a pack puts a new file in its place; so while
// the data file is the same file (device and inode) and no shorter than the covered length, the
// bodies listed still hold the bytes they held. Checksums guard the file against damage: the
// header and the body table when it is opened, each bucket's list when it is used.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/header_record.h"

namespace jb::search {

// A body listed in the cache.
struct CachedBody {
    std::int32_t start;
    std::int32_t end;
    friend bool operator==(const CachedBody&, const CachedBody&) = default;
    friend auto operator<=>(const CachedBody&, const CachedBody&) = default;
};

class PhraseCache {
public:
    // Opens the cache file at `path` for the data file open at `dataFd`; nullptr when there is
    // none or it cannot serve: damaged, foreign, another version, or made from another data file
    // (another file, one now shorter than the covered length, or other bytes before it).
    static std::unique_ptr<PhraseCache> Open(const std::string& path, int dataFd);
    ~PhraseCache();
    PhraseCache(const PhraseCache&) = delete;
    PhraseCache& operator=(const PhraseCache&) = delete;

    std::uint64_t DataDevice() const { return dataDevice_; }
    std::uint64_t DataInode() const { return dataInode_; }
    std::int64_t CoveredLength() const { return covered_; }
    const std::vector<CachedBody>& Bodies() const { return bodies_; }
    // Whether the data file open at `dataFd` is still the one the cache was made from, holding
    // the same bytes up to the covered length (checked at every search: a few microseconds).
    bool Serves(int dataFd) const;

    // The numbers (ascending) of the bodies listed under every one of `grams`. Lists much longer
    // than the candidates found so far are left out (the candidates are searched anyway), so the
    // answer may hold bodies that lack some gram. nullopt when a list used is damaged.
    std::optional<std::vector<std::uint32_t>> Candidates(const std::vector<std::uint64_t>& grams) const;

private:
    PhraseCache() = default;
    bool ReadAt(void* buffer, std::size_t size, std::uint64_t offset) const;

    int fd_ = -1;
    unsigned bits_ = 0;
    std::uint64_t dataDevice_ = 0;
    std::uint64_t dataInode_ = 0;
    std::int64_t covered_ = 0;
    std::uint64_t tail_ = 0;
    std::uint64_t postingsSize_ = 0;
    std::uint64_t offsetsAt_ = 0;
    std::uint64_t checksumsAt_ = 0;
    std::uint64_t postingsAt_ = 0;
    std::vector<CachedBody> bodies_;
};

// Writes the cache file at `path` for the live bodies of `headers` in the data file open at
// `dataFd`: under a work name beside it, then renamed over it, so that a reader sees the old
// file or the new one whole. Returns false when it could not be written (nothing is left).
// `threads` share out the work (0: as many as pay); the file is the same whatever their number.
// `stopped` is asked (from any of the threads) before each read and before the rename: once it
// says true the work ends, the work file is removed and the answer is false.
bool BuildPhraseCache(const std::string& path, int dataFd, const std::vector<HeaderRecord>& headers,
                      unsigned threads = 0, const std::function<bool()>& stopped = {});

// The checksum the cache uses (not a cryptographic one): 64 bits of `size` bytes.
std::uint64_t CacheChecksum(const void* data, std::size_t size, std::uint64_t seed);

}  // namespace jb::search
