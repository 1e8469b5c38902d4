#pragma once
// The phrase search with the phrase cache (search/phrase_cache.h) as a filter: the cache names
// the bodies that may hold the phrase, and only those, with every body the cache does not cover
// (written after it was made), are searched as the scan searches them. The result is the scan's
// (search/phrase_scan.h), page for page; the scan itself runs instead when the filter cannot
// help: a phrase without grams (one run of letters and digits, or too short), a data set on
// another file system than the plain one, a data file too small to be worth a cache, a header
// record the scan would refuse, or a cache that cannot be made.
//
// The cache is made by the first phrase search that needs it (the data set has none, or it was
// made from another data file, as after a pack), and made again when the bodies it does not
// cover grow past a share of those it does. Page writes never touch it: what they append lies
// past the covered length and is searched directly. An open cache is kept per data set for the
// program's life, with the way the current header records map onto its bodies.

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
};

// What the last FindPhrasePages did (for tests and benchmarks).
struct PhraseSearchReport {
    bool filtered = false;     // the cache chose the pages searched
    bool cacheMade = false;    // the cache file was written
    std::size_t searched = 0;  // pages whose bodies were searched
};

// The numbers (ascending) of the live pages of `snapshot` whose body holds `phrase`, exactly as
// ScanPhrase(dataFile, snapshot->Records(), phrase, ...) gives them; throws what it throws.
std::vector<int> FindPhrasePages(FileSystem& files, File& dataFile, const std::string& dataSet,
                                 const std::shared_ptr<const HeaderSnapshot>& snapshot, std::string_view phrase,
                                 const std::function<std::unique_ptr<File>()>& openAnother = {},
                                 const PhraseCachePolicy& policy = {});

PhraseSearchReport LastPhraseSearch();

// Makes the cache file of a data set now, from its current header records; false when it could
// not be written.
bool MakePhraseCache(const std::string& dataSet, const std::vector<HeaderRecord>& headers);

// Closes the kept caches.
void ForgetPhraseCaches();

}  // namespace jb::search
