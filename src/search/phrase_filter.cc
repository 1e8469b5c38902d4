#include "search/phrase_filter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "search/phrase_cache.h"
#include "search/phrase_grams.h"
#include "search/phrase_scan.h"
#include "store/dataset_caches.h"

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

// A build of one data set's cache on a thread of its own.
struct Build {
    std::atomic<bool> stop{false};
    std::thread thread;  // taken by whoever joins it
    bool ended = false;  // under the keeper's lock
};

// One data set's open cache, its plan for the last snapshot searched, and its build.
struct Kept {
    std::unique_ptr<PhraseCache> cache;
    FileStamp stamp;
    std::weak_ptr<const HeaderSnapshot> planFor;
    Plan plan;
    // A data file for which the cache could not be written: not tried again for it.
    dev_t failedDevice = 0;
    ino_t failedInode = 0;
    std::shared_ptr<Build> build;  // running, or ended and not yet joined
    PhraseCacheBuild ended = PhraseCacheBuild::kNone;
};

// The kept caches and builds of the process. Its end (the program's) stops every build, so that
// no thread outlives it and no work file is left.
class Keeper {
public:
    Keeper() { RegisterCacheWorkStopper(&ForgetPhraseCache); }
    ~Keeper() {
        std::unique_lock held(lock);
        StopAll(held);
    }

    // Stops the build of `dataSet`, if there is one, and waits for its end; `held` is let go
    // meanwhile.
    void Stop(std::unique_lock<std::mutex>& held, const std::string& dataSet) {
        auto it = kept.find(dataSet);
        if (it == kept.end() || !it->second.build) return;
        const std::shared_ptr<Build> build = it->second.build;
        build->stop = true;
        std::thread thread = std::move(build->thread);
        held.unlock();
        if (thread.joinable()) thread.join();
        held.lock();
        buildEnded.wait(held, [&] { return build->ended; });  // another caller joined it
        it = kept.find(dataSet);
        if (it != kept.end() && it->second.build == build) it->second.build.reset();
    }
    // Stops every build, those started meanwhile too.
    void StopAll(std::unique_lock<std::mutex>& held) {
        for (;;) {
            auto running = std::find_if(kept.begin(), kept.end(), [](const auto& k) { return k.second.build != nullptr; });
            if (running == kept.end()) return;
            const std::string dataSet = running->first;
            Stop(held, dataSet);
        }
    }

    std::mutex lock;
    std::condition_variable buildEnded;
    std::map<std::string, Kept> kept;
    std::function<void(const std::string&, const std::atomic<bool>&)> hook;
};

Keeper& TheKeeper() {
    static Keeper keeper;
    return keeper;
}

thread_local PhraseSearchReport lastReport;

class DataFd {
public:
    explicit DataFd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~DataFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    DataFd(const DataFd&) = delete;
    DataFd& operator=(const DataFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// A build a search asked for, started once the search has its answer: it would only slow the
// search down meanwhile.
struct PendingBuild {
    PendingBuild() = default;
    PendingBuild(const PendingBuild&) = delete;
    PendingBuild& operator=(const PendingBuild&) = delete;
    ~PendingBuild() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;  // the data file the search saw
    std::shared_ptr<const HeaderSnapshot> snapshot;
};

bool BuildRuns(const Kept& kept) { return kept.build && !kept.build->ended; }

// The build's thread: makes the cache from `snapshot` and the data file open at `fd` (its own).
void RunBuild(const std::string& dataSet, const std::shared_ptr<Build>& build, int fd,
              std::shared_ptr<const HeaderSnapshot> snapshot) {
    Keeper& keeper = TheKeeper();
    std::function<void(const std::string&, const std::atomic<bool>&)> hook;
    {
        std::lock_guard held(keeper.lock);
        hook = keeper.hook;
    }
    const std::function<bool()> stopped = [&] {
        if (hook) hook(dataSet, build->stop);
        return build->stop.load();
    };
    const std::string path = PhraseCachePath(dataSet);
    struct stat data {};
    PhraseCacheBuild result = PhraseCacheBuild::kFailed;
    if (::fstat(fd, &data) == 0 && BuildPhraseCache(path, fd, snapshot->Records(), 0, stopped)) {
        result = PhraseCacheBuild::kMade;
        // Another program put a new data file in place meanwhile (a pack, which removed the
        // cache): this one describes a file that is gone and would only linger beside it.
        struct stat now {};
        if (::stat(dataSet.c_str(), &now) != 0 || now.st_dev != data.st_dev || now.st_ino != data.st_ino) {
            if (PhraseCache::Open(path, fd)) ::unlink(path.c_str());
            result = PhraseCacheBuild::kStopped;
        }
    } else if (build->stop) {
        result = PhraseCacheBuild::kStopped;
    }
    ::close(fd);
    snapshot.reset();
    std::lock_guard held(keeper.lock);
    Kept& kept = keeper.kept[dataSet];
    if (result == PhraseCacheBuild::kFailed) {
        kept.failedDevice = data.st_dev;
        kept.failedInode = data.st_ino;
    }
    kept.ended = result;
    build->ended = true;
    keeper.buildEnded.notify_all();
}

// Starts the build a search asked for, unless one runs already; whether it started.
bool StartBuild(const std::string& dataSet, PendingBuild& pending) {
    Keeper& keeper = TheKeeper();
    std::lock_guard held(keeper.lock);
    Kept& kept = keeper.kept[dataSet];
    if (BuildRuns(kept)) return false;
    if (kept.build) {
        // Ended: only its thread's return is left to wait for.
        std::thread ended = std::move(kept.build->thread);
        if (ended.joinable()) ended.join();
        kept.build.reset();
    }
    auto build = std::make_shared<Build>();
    try {
        build->thread = std::thread(RunBuild, dataSet, build, pending.fd, pending.snapshot);
    } catch (const std::system_error&) {
        return false;  // no thread to be had: the search goes on without a cache
    }
    pending.fd = -1;  // the build's now
    kept.build = std::move(build);
    return true;
}

// The kept cache when it still serves the data file open at `fd`, else the cache file's when it
// does; false when there is none.
bool OpenCache(Kept& kept, const std::string& path, int fd) {
    if (kept.cache) {
        if (StampOf(path) == kept.stamp && kept.cache->Serves(fd)) return true;
        kept.cache.reset();
    }
    const FileStamp stamp = StampOf(path);
    kept.cache = PhraseCache::Open(path, fd);
    if (!kept.cache) return false;
    kept.stamp = stamp;
    kept.planFor.reset();
    return true;
}

// The pages the filter leaves to be searched; nullopt when the scan must search them all.
// `pending` is given the build that should follow the search, if one should.
std::optional<std::vector<int>> FilteredPages(const std::string& dataSet, const std::shared_ptr<const HeaderSnapshot>& snapshot,
                                              const std::vector<std::uint64_t>& grams, const PhraseCachePolicy& policy,
                                              PendingBuild& pending) {
    DataFd fd(dataSet);
    struct stat data {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &data) != 0) return std::nullopt;
    const std::vector<HeaderRecord>& headers = snapshot->Records();
    Keeper& keeper = TheKeeper();
    std::lock_guard held(keeper.lock);
    Kept& kept = keeper.kept[dataSet];
    auto askForBuild = [&] {
        if (!policy.makeCache || pending.fd >= 0 || data.st_size < policy.minDataBytes || BuildRuns(kept) ||
            (kept.failedDevice == data.st_dev && kept.failedInode == data.st_ino))
            return;
        pending.fd = ::dup(fd.Get());
        pending.snapshot = snapshot;
    };
    if (!OpenCache(kept, PhraseCachePath(dataSet), fd.Get())) {
        askForBuild();
        return std::nullopt;
    }
    if (kept.planFor.lock() != snapshot) {
        kept.plan = MakePlan(headers, kept.cache->Bodies());
        kept.planFor = snapshot;
    }
    const Plan& plan = kept.plan;
    // A record pointing outside the data file: the scan reports it.
    if (plan.refused || plan.maxEnd > data.st_size) return std::nullopt;
    // Too much outside the cache: it is made again, and serves as it is meanwhile.
    if (plan.uncoveredBytes > std::max(policy.uncoveredBytes, kept.cache->CoveredLength() / 64)) askForBuild();
    std::optional<std::vector<std::uint32_t>> bodies = kept.cache->Candidates(grams);
    if (!bodies) {  // damaged: made again
        kept.cache.reset();
        askForBuild();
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

}  // namespace

std::vector<int> FindPhrasePages(FileSystem& files, File& dataFile, const std::string& dataSet,
                                 const std::shared_ptr<const HeaderSnapshot>& snapshot, std::string_view phrase,
                                 const std::function<std::unique_ptr<File>()>& openAnother,
                                 const PhraseCachePolicy& policy) {
    lastReport = {};
    PendingBuild pending;
    std::optional<std::vector<int>> pages;
    if (!phrase.empty() && &files == &FileSystem::Default()) {
        const std::vector<std::uint64_t> grams = PhraseGrams(phrase);
        if (!grams.empty()) pages = FilteredPages(dataSet, snapshot, grams, policy, pending);
    }
    const std::vector<HeaderRecord>& headers = snapshot->Records();
    std::vector<int> found;
    if (!pages) {
        lastReport.searched = headers.size();
        found = ScanPhrase(dataFile, headers, phrase, dataSet, kPhraseBlockSize, 0, openAnother);
    } else {
        lastReport.filtered = true;
        lastReport.searched = pages->size();
        found = ScanPhrasePages(dataFile, headers, *pages, phrase, dataSet);
    }
    if (pending.fd >= 0) lastReport.buildStarted = StartBuild(dataSet, pending);
    return found;
}

PhraseSearchReport LastPhraseSearch() { return lastReport; }

bool MakePhraseCache(const std::string& dataSet, const std::vector<HeaderRecord>& headers) {
    DataFd fd(dataSet);
    if (fd.Get() < 0) return false;
    Keeper& keeper = TheKeeper();
    std::unique_lock held(keeper.lock);
    keeper.Stop(held, dataSet);
    keeper.kept.erase(dataSet);
    // Made under the lock: no search starts a build of its own meanwhile.
    return BuildPhraseCache(PhraseCachePath(dataSet), fd.Get(), headers);
}

void ForgetPhraseCache(const std::string& dataSet) {
    Keeper& keeper = TheKeeper();
    std::unique_lock held(keeper.lock);
    keeper.Stop(held, dataSet);
    if (auto it = keeper.kept.find(dataSet); it != keeper.kept.end()) {
        it->second.cache.reset();
        it->second.planFor.reset();
        it->second.plan = {};
    }
}

void ForgetPhraseCaches() {
    Keeper& keeper = TheKeeper();
    std::unique_lock held(keeper.lock);
    keeper.StopAll(held);
    keeper.kept.clear();
}

PhraseCacheBuild WaitForPhraseCacheBuild(const std::string& dataSet) {
    Keeper& keeper = TheKeeper();
    std::unique_lock held(keeper.lock);
    keeper.buildEnded.wait(held, [&] {
        auto it = keeper.kept.find(dataSet);
        return it == keeper.kept.end() || !BuildRuns(it->second);
    });
    auto it = keeper.kept.find(dataSet);
    if (it == keeper.kept.end()) return PhraseCacheBuild::kNone;
    std::thread ended;
    if (it->second.build) {
        ended = std::move(it->second.build->thread);
        it->second.build.reset();
    }
    const PhraseCacheBuild result = std::exchange(it->second.ended, PhraseCacheBuild::kNone);
    held.unlock();
    if (ended.joinable()) ended.join();
    return result;
}

void SetPhraseCacheBuildHookForTests(std::function<void(const std::string&, const std::atomic<bool>& stop)> hook) {
    Keeper& keeper = TheKeeper();
    std::lock_guard held(keeper.lock);
    keeper.hook = std::move(hook);
}

}  // namespace jb::search
