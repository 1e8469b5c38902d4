#pragma once
// The phrase search with the phrase cache (search/phrase_cache.h) as a filter: the cache names
// the bodies that may hold the phrase, and only those, with every body the cache does not cover
// (written after it was made), are searched as the scan searches them. The result is the scan's
// (search/phrase_scan.h), page for page; the scan itself runs instead when the filter cannot
// help: a phrase without grams (one run of letters and digits, or too short), a data set on
// another file system than the plain one, a data file too small to be worth a cache, a header
// record the scan would refuse, or a cache that cannot be made.
//
// The cache is made on a thread of its own, started by the first phrase search that needs it
// (the data set has none, or it was made from another data file, as after a pack) once that
// search has its answer; until the cache is written, phrase searches scan as they would without
// one. A cache serving the data set is made again the same way when the bodies it does not cover
// grow past a share of those it does, and searches use the old one meanwhile. One cache is made
// at a time per data set; one that could not be written is not tried again for the same data
// file. A build ends early, leaving no file, when the program ends or StopCacheWork
// (store/dataset_caches.h) is called for its data set (pack, rename, a switch to another data
// set). Page writes never touch the cache: what they append lies past the covered length and is
// searched directly. An open cache is kept per data set until then, with the way the current
// header records map onto its bodies.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.h"
#include "store/header_cache.h"

namespace jb::search {

struct PhraseCachePolicy {
    // A data file smaller than this is scanned in milliseconds: no cache is made for it.
    std::int64_t minDataBytes = std::int64_t{8} << 20;
    // Bodies outside the cache larger in all than the greater of this and 1/64 of the covered
    // length have it made again.
    std::int64_t uncoveredBytes = std::int64_t{16} << 20;
    // Whether a search may start a build of the cache. A program that ends after one search
    // (the command line) would only stop the build it started: it uses a cache it finds and
    // makes none.
    bool makeCache = true;
};

// What the last FindPhrasePages of this thread did (for tests and benchmarks).
struct PhraseSearchReport {
    bool filtered = false;      // the cache chose the pages searched
    bool buildStarted = false;  // a build of the cache was started after the search
    std::size_t searched = 0;   // pages whose bodies were searched
};

// The numbers (ascending) of the live pages of `snapshot` whose body holds `phrase`, exactly as
// ScanPhrase(dataFile, snapshot->Records(), phrase, ...) gives them; throws what it throws.
std::vector<int> FindPhrasePages(FileSystem& files, File& dataFile, const std::string& dataSet,
                                 const std::shared_ptr<const HeaderSnapshot>& snapshot, std::string_view phrase,
                                 const std::function<std::unique_ptr<File>()>& openAnother = {},
                                 const PhraseCachePolicy& policy = {});

PhraseSearchReport LastPhraseSearch();

// Makes the cache file of a data set now, from its current header records, on the calling
// thread (a build running for the data set is stopped first); false when it could not be written.
bool MakePhraseCache(const std::string& dataSet, const std::vector<HeaderRecord>& headers);

// Stops the build of the data set's cache, if one runs, and closes its kept cache. A data file
// for which a cache could not be written is still not tried again.
void ForgetPhraseCache(const std::string& dataSet);

// Stops every build and closes every kept cache, forgetting the data files whose cache could not
// be written: as a program started now would find things.
void ForgetPhraseCaches();

// How a build of the cache ended.
enum class PhraseCacheBuild {
    kNone,     // none ended
    kMade,     // the cache file was written
    kFailed,   // it could not be written: not tried again for that data file
    kStopped,  // stopped before its end (or its data file was replaced meanwhile): nothing left
};

// For tests: waits until no build of the data set's cache runs, and tells how the last build that
// ended since the previous call ended.
PhraseCacheBuild WaitForPhraseCacheBuild(const std::string& dataSet);

// For tests: called by a build on its thread before each read of the data file, with the build's
// data set and the flag that asks it to stop (tests hold a build with it). Empty: none.
void SetPhraseCacheBuildHookForTests(std::function<void(const std::string&, const std::atomic<bool>& stop)> hook);

}  // namespace jb::search
