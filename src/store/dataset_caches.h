#pragma once
// The files beside a data set that only cache what its own files say: the phrase cache
// (NAME.phx, search/phrase_cache.h) describes the data file, the index check record (NAME.ixc,
// store/index_check_record.h) the index file. Any program may delete them, and each is checked
// against the file it describes before it is believed; they are kept with the data set all the
// same, as a cache that lingers beside a name nothing else has any more only takes up room: a
// rename takes each along with the file it describes, and a pack removes the phrase cache of
// the data file it replaces.
//
// Work of this process that writes such a file in the background (the making of the phrase
// cache) is stopped before the data set's files are moved or replaced, and when the program is
// done with the data set, so that it leaves no file made from a data file that is gone or under
// a name the data set no longer has.

#include <string>

namespace jb {

// The phrase cache of a data set.
std::string PhraseCachePath(const std::string& dataSet);

// Stops this process's work on `dataSet` that may write a cache beside it, waits until none
// runs, and lets go of what the process keeps open of its caches. Work started later runs as
// usual. Safe from any thread but the work's own.
void StopCacheWork(const std::string& dataSet);

// What StopCacheWork calls: stops the caller's work on a data set and returns once it has
// ended. The search registers it when it first starts such work; registering one again does
// nothing.
using CacheWorkStopper = void (*)(const std::string& dataSet);
void RegisterCacheWorkStopper(CacheWorkStopper stop);

}  // namespace jb
