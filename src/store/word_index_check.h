#pragma once
// The check of a mapped index file (WordIndex::MapFile), for the list's own files: on a thread
// of its own it reads the file through a small buffer (reading it through the mapping would make
// all of it resident) and finds how far it is in the form this program writes and sorted. The
// list takes in what it found (WordIndex::FinishCheck) at its next use.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "store/word_index.h"

namespace jb {

struct WordIndex::FileCheck {
    enum class Outcome { kFit, kUnfit, kFailed };
    static constexpr std::size_t kBuffer = std::size_t{1} << 20;

    int fd = -1;  // the file, open for reading; closed with the check
    std::string path;
    std::size_t size = 0;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    // Where the sorted part is known to end already (a check record vouches for it): only the
    // tail after it is read. 0: the whole file is read.
    std::size_t knownSortedEnd = 0;
    std::string recordPath;       // where to leave a record of a whole file found fit; empty: nowhere

    Outcome outcome = Outcome::kFit;
    std::size_t prefixEnd = 0;    // the end of the sorted part
    std::size_t prefixLines = 0;
    bool upper = false;           // some word of the file has a letter "A".."Z"
    std::string tail;             // the lines after the sorted part, each ended by CR LF
    std::string error;
    std::int64_t seenNs = 0;      // the file clock before the first byte was read

    // Stops the thread and waits for it, and closes the file.
    ~FileCheck();

    // The check on its own thread.
    void Run();
    // The reading of a short tail, on the caller's thread.
    void RunHere();

private:
    // Remembers what was found, for the file as it is now: unless it is still the file that was
    // read, and was not changed since the reading began, the record vouches for nothing.
    void LeaveRecord() const;
    void Scan();
};

}  // namespace jb
