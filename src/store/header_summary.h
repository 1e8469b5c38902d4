#pragma once
// What the store keeps of a data set's header file between calls, so that a new page costs no
// read of the whole file: the first page of each ID in use (for a fresh ID, and FindPageById)
// and the furthest body end a live record claims (so that a write knows without a scan that no
// record claims bytes past the data file's end).
//
// It is kept per process, by header file, and used only while the file is provably the one it
// describes (see FileStamp): after this program's own write, which holds the data set's lock,
// its stamp is marked (MarkOwnWrite) and names that state alone; a summary read from a file
// that another program changed is kept only when the file had been left alone for kSettleTime
// before it was read, since two writes within one tick of the file system's clock that keep
// the size can leave every stamp field equal.
//
// Only files of the default file system are summarised; any other (a test's seam) is read at
// every call, so that each of its failures still happens.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/file_stamp.h"
#include "store/header_record.h"
#include "store/page_id_table.h"

namespace jb {

class PageStore;

struct HeaderSummary {
    PageIdTable ids;               // the first page of each ID
    int pages = 0;                 // records summarised (the header file's size div 48)
    std::int64_t furthestEnd = 0;  // the largest body end of a live record; 0 with none

    // Notes record `n`, the next one after those already summarised.
    void Append(const HeaderRecord& record, int n);
    // Notes record `n` written over an existing one. False when the summary can no longer say
    // (the record there had another ID, which may now be in use nowhere): it must be read again.
    bool Replace(const HeaderRecord& record, int n);
};

class HeaderSummaries {
public:
    // The one of this process.
    static HeaderSummaries& Kept();

    // FindPageById from a kept summary, reading and keeping one when the file has settled;
    // nothing when no summary can answer (read the file instead).
    std::optional<int> Find(PageStore& store, const std::string& dataSet, std::string_view id);
    // Whether a record has this ID, likewise.
    std::optional<bool> Taken(PageStore& store, const std::string& dataSet, const std::array<char, 8>& id);

    // For a writer that holds the data set's lock: the summary of the header file as it is now
    // (the kept one, else one read now), taken out to be brought up to date by the write and
    // handed back with KeepAfterWrite. Null when the data set is not summarised.
    std::unique_ptr<HeaderSummary> TakeForWrite(PageStore& store, const std::string& dataSet);
    // After the write (still under the lock): marks the header file's stamp and keeps the
    // summary for it. A summary of a file whose stamp cannot be marked is dropped.
    void KeepAfterWrite(const std::string& dataSet, std::unique_ptr<HeaderSummary> summary);

    // Drops every kept summary (tests, and a process that wants the memory back).
    void Forget();
    // How long a file another program changed must have been left alone before a summary read
    // from it is kept (kSettleTime; tests that wait for it pass a shorter time).
    void SetSettleTime(std::chrono::nanoseconds settle);

private:
    struct Entry;
    HeaderSummaries();
    ~HeaderSummaries();
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace jb
