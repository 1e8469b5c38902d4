#include "search/phrase_filter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "search/phrase_cache.h"
#include "search/phrase_grams.h"
#include "search/phrase_scan.h"

namespace jb::search {

namespace {

// How the header records of one snapshot map onto the bodies of one cache.
struct Plan {
    bool refused = false;        // a live record the scan refuses (it throws for it)
    std::int64_t maxEnd = 0;     // the furthest end of a live record
    std::size_t livePages = 0;
    std::vector<std::int32_t> pageOfBody;                // per body: the first page with it, or -1
    std::vector<std::pair<std::uint32_t, int>> sharing;  // (body, page) of the further pages with a body
    std::vector<int> uncovered;                          // live pages whose body the cache does not list
    std::int64_t uncoveredBytes = 0;
};

Plan MakePlan(const std::vector<HeaderRecord>& headers, const std::vector<CachedBody>& bodies) {
    Plan plan;
    plan.pageOfBody.assign(bodies.size(), -1);
    std::size_t guess = 0;  // pages mostly follow their bodies' order
    for (std::size_t n = 0; n < headers.size(); ++n) {
        const HeaderRecord& h = headers[n];
        if (h.IsDeleted()) continue;
        ++plan.livePages;
        if (h.start < 0 || h.end < h.start) {
            plan.refused = true;
            return plan;
        }
        plan.maxEnd = std::max<std::int64_t>(plan.maxEnd, h.end);
        const CachedBody body{h.start, h.end};
        std::size_t k = guess;
        if (k >= bodies.size() || !(bodies[k] == body)) {
            k = static_cast<std::size_t>(std::lower_bound(bodies.begin(), bodies.end(), body) - bodies.begin());
            if (k == bodies.size() || !(bodies[k] == body)) {
                plan.uncovered.push_back(static_cast<int>(n));
                plan.uncoveredBytes += h.end - h.start;
                continue;
            }
        }
        guess = k + 1;
        if (plan.pageOfBody[k] < 0)
            plan.pageOfBody[k] = static_cast<std::int32_t>(n);
        else
            plan.sharing.emplace_back(static_cast<std::uint32_t>(k), static_cast<int>(n));
    }
    std::sort(plan.sharing.begin(), plan.sharing.end());
    return plan;
}

// The identity of a cache file, to see another program's new one in its place.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    std::int64_t changed = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampOf(const std::string& path) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0) return {};
    return {s.st_dev, s.st_ino, s.st_size, static_cast<std::int64_t>(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec};
}

// One data set's open cache and its plan for the last snapshot searched.
struct Kept {
    std::unique_ptr<PhraseCache> cache;
    FileStamp stamp;
    std::weak_ptr<const HeaderSnapshot> planFor;
    Plan plan;
    // A data file for which the cache could not be written: not tried again for it.
    dev_t failedDevice = 0;
    ino_t failedInode = 0;
};

std::mutex keptLock;
std::map<std::string, Kept>& KeptCaches() {
    static std::map<std::string, Kept> kept;
    return kept;
}
thread_local PhraseSearchReport lastReport;

class DataFd {
public:
    explicit DataFd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~DataFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

// Opens (or makes) the cache of `dataSet` for the data file at `fd`; false when there is none to
// be had.
bool EnsureCache(Kept& kept, const std::string& dataSet, int fd, const struct stat& data,
                 const std::vector<HeaderRecord>& headers, const PhraseCachePolicy& policy, bool remake) {
    const std::string path = PhraseCachePath(dataSet);
    if (kept.cache && !remake) {
        if (StampOf(path) == kept.stamp && kept.cache->Serves(fd)) return true;
        kept.cache.reset();
    }
    if (!remake) {
        const FileStamp stamp = StampOf(path);
        kept.cache = PhraseCache::Open(path, fd);
        if (kept.cache) {
            kept.stamp = stamp;
            kept.planFor.reset();
            return true;
        }
    }
    kept.cache.reset();
    if (data.st_size < policy.minDataBytes) return false;
    if (kept.failedDevice == data.st_dev && kept.failedInode == data.st_ino) return false;
    if (!BuildPhraseCache(path, fd, headers)) {
        kept.failedDevice = data.st_dev;
        kept.failedInode = data.st_ino;
        return false;
    }
    lastReport.cacheMade = true;
    const FileStamp stamp = StampOf(path);
    kept.cache = PhraseCache::Open(path, fd);
    kept.stamp = stamp;
    kept.planFor.reset();
    return kept.cache != nullptr;
}

// The pages the filter leaves to be searched; nullopt when the scan must search them all.
std::optional<std::vector<int>> FilteredPages(const std::string& dataSet, const std::shared_ptr<const HeaderSnapshot>& snapshot,
                                              const std::vector<std::uint64_t>& grams, const PhraseCachePolicy& policy) {
    DataFd fd(dataSet);
    struct stat data {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &data) != 0) return std::nullopt;
    const std::vector<HeaderRecord>& headers = snapshot->Records();
    std::lock_guard lock(keptLock);
    Kept& kept = KeptCaches()[dataSet];
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!EnsureCache(kept, dataSet, fd.Get(), data, headers, policy, attempt > 0)) return std::nullopt;
        if (kept.planFor.lock() != snapshot) {
            kept.plan = MakePlan(headers, kept.cache->Bodies());
            kept.planFor = snapshot;
        }
        const Plan& plan = kept.plan;
        // A record pointing outside the data file: the scan reports it.
        if (plan.refused || plan.maxEnd > data.st_size) return std::nullopt;
        const bool tooMuchOutside =
            plan.uncoveredBytes > std::max(policy.uncoveredBytes, kept.cache->CoveredLength() / 64);
        if (tooMuchOutside && attempt == 0 && data.st_size >= policy.minDataBytes) continue;
        std::optional<std::vector<std::uint32_t>> bodies = kept.cache->Candidates(grams);
        if (!bodies) {
            if (attempt == 0) continue;  // damaged: made again
            kept.cache.reset();
            return std::nullopt;
        }
        std::vector<int> pages = plan.uncovered;
        for (std::uint32_t k : *bodies) {
            if (plan.pageOfBody[k] >= 0) pages.push_back(plan.pageOfBody[k]);
            auto more = std::lower_bound(plan.sharing.begin(), plan.sharing.end(), std::make_pair(k, -1));
            for (; more != plan.sharing.end() && more->first == k; ++more) pages.push_back(more->second);
        }
        // Most pages left: reading the data file from end to end is quicker than body by body.
        if (pages.size() > plan.livePages / 8 + 64) return std::nullopt;
        std::sort(pages.begin(), pages.end());
        return pages;
    }
    return std::nullopt;
}

}  // namespace

std::vector<int> FindPhrasePages(FileSystem& files, File& dataFile, const std::string& dataSet,
                                 const std::shared_ptr<const HeaderSnapshot>& snapshot, std::string_view phrase,
                                 const std::function<std::unique_ptr<File>()>& openAnother,
                                 const PhraseCachePolicy& policy) {
    lastReport = {};
    std::optional<std::vector<int>> pages;
    if (!phrase.empty() && &files == &FileSystem::Default()) {
        const std::vector<std::uint64_t> grams = PhraseGrams(phrase);
        if (!grams.empty()) pages = FilteredPages(dataSet, snapshot, grams, policy);
    }
    const std::vector<HeaderRecord>& headers = snapshot->Records();
    if (!pages) {
        lastReport.searched = headers.size();
        return ScanPhrase(dataFile, headers, phrase, dataSet, kPhraseBlockSize, 0, openAnother);
    }
    lastReport.filtered = true;
    lastReport.searched = pages->size();
    return ScanPhrasePages(dataFile, headers, *pages, phrase, dataSet);
}

PhraseSearchReport LastPhraseSearch() { return lastReport; }

bool MakePhraseCache(const std::string& dataSet, const std::vector<HeaderRecord>& headers) {
    DataFd fd(dataSet);
    if (fd.Get() < 0) return false;
    std::lock_guard lock(keptLock);
    KeptCaches().erase(dataSet);
    return BuildPhraseCache(PhraseCachePath(dataSet), fd.Get(), headers);
}

void ForgetPhraseCaches() {
    std::lock_guard lock(keptLock);
    KeptCaches().clear();
}

}  // namespace jb::search
