/*
 * Holds one process-wide list of cache work stoppers behind a mutex and runs each of them for a
 * data set on request; it also names a data set's phrase cache file.
 */
#include "store/dataset_caches.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "store/dataset_paths.h"

namespace jb {

namespace {

std::mutex stoppersLock;
std::vector<CacheWorkStopper>& Stoppers() {
    static std::vector<CacheWorkStopper> stoppers;
    return stoppers;
}

}  // namespace

std::string PhraseCachePath(const std::string& dataSet) { return CompanionPath(dataSet, ".phx"); }

void StopCacheWork(const std::string& dataSet) {
    std::vector<CacheWorkStopper> stoppers;
    {
        std::lock_guard lock(stoppersLock);
        stoppers = Stoppers();
    }
    // Called without the lock: a stopper waits for threads that may register one themselves.
    for (CacheWorkStopper stop : stoppers) stop(dataSet);
}

void RegisterCacheWorkStopper(CacheWorkStopper stop) {
    std::lock_guard lock(stoppersLock);
    // Function pointers compare by address, so registering the same stopper twice leaves one
    // entry.
    if (std::find(Stoppers().begin(), Stoppers().end(), stop) == Stoppers().end()) Stoppers().push_back(stop);
}

}  // namespace jb
