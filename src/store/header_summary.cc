/*
 * Keeps, for each header file, a summary of its records (an ID lookup, the record count and the
 * furthest end among live records), so that IDs are found without reading the file again. At most
 * three summaries are kept, each tied to the file's stamp and used only while the stamp still
 * matches. Find and Taken read through them; TakeForWrite takes a summary out, and KeepAfterWrite
 * puts it back after marking the write, so the stamp names that state alone. Stores on any other
 * file system get no summary.
 */
#include "store/header_summary.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "store/dataset_paths.h"
#include "store/io_error.h"
#include "store/page_store.h"

namespace jb {

void HeaderSummary::Append(const HeaderRecord& record, int n) {
    ids.Add(record.id, n);
    // pages is one past the last index appended, so records come in order from 0: appending record
    // 9 leaves pages at 10.
    pages = n + 1;
    if (!record.IsDeleted()) furthestEnd = std::max<std::int64_t>(furthestEnd, record.end);
}

bool HeaderSummary::Replace(const HeaderRecord& record, int n) {
    // The record at index `n` must keep the ID stored there; otherwise false comes back and the
    // summary is left as it was.
    if (ids.Find(record.id) != n) return false;
    // furthestEnd only grows: a record that shrinks or is deleted leaves the old end in place.
    if (!record.IsDeleted()) furthestEnd = std::max<std::int64_t>(furthestEnd, record.end);
    return true;
}

struct HeaderSummaries::Entry {
    std::string headerPath;
    FileStamp stamp;
    std::unique_ptr<HeaderSummary> summary;
};

struct HeaderSummaries::State {
    std::mutex mutex;
    std::chrono::nanoseconds settle = kSettleTime;
    // The data set in use and its counterpart, and one more: a handful of header files at most.
    std::vector<Entry> entries;  // the most recently used last

    Entry* Matching(const std::string& path, const FileStamp& stamp) {
        for (Entry& e : entries)
            if (e.headerPath == path && e.summary && e.stamp == stamp) return &e;
        return nullptr;
    }
    void Keep(const std::string& path, const FileStamp& stamp, std::unique_ptr<HeaderSummary> summary) {
        // Any older entry for this file goes first, then the oldest entry once three remain, so
        // the list never holds more than three.
        std::erase_if(entries, [&](const Entry& e) { return e.headerPath == path; });
        if (entries.size() >= 3) entries.erase(entries.begin());
        entries.push_back(Entry{path, stamp, std::move(summary)});
    }
    void Drop(const std::string& path) {
        std::erase_if(entries, [&](const Entry& e) { return e.headerPath == path; });
    }
};

namespace {

bool Summarised(PageStore& store) { return &store.Files() == &FileSystem::Default(); }

bool Settled(const FileStamp& stamp, std::chrono::nanoseconds settle) {
    return WallClockNs() - stamp.LastChangeNs() >= settle.count();
}

// The summary of the header file's records, read a block at a time.
std::unique_ptr<HeaderSummary> ReadSummary(PageStore& store, const std::string& path) {
    auto summary = std::make_unique<HeaderSummary>();
    auto header = store.Files().Open(path, OpenMode::kRead);
    if (!header) throw IoError(path, "The header file cannot be opened");
    // Rounded down to whole records, so a partly written last record is left out: a size of two
    // and a half records reads two.
    const auto size = static_cast<std::size_t>(header->Size()) / kHeaderRecordSize * kHeaderRecordSize;
    std::vector<HeaderRecord> block(4096);
    int n = 0;
    for (std::size_t at = 0; at < size;) {
        const std::size_t bytes = std::min(block.size() * kHeaderRecordSize, size - at);
        header->ReadExactly(block.data(), bytes);
        for (std::size_t i = 0; i < bytes / kHeaderRecordSize; ++i) summary->Append(block[i], n++);
        at += bytes;
    }
    return summary;
}

}  // namespace

HeaderSummaries::HeaderSummaries() : state_(std::make_unique<State>()) {}
HeaderSummaries::~HeaderSummaries() = default;

HeaderSummaries& HeaderSummaries::Kept() {
    static HeaderSummaries kept;
    return kept;
}

std::optional<int> HeaderSummaries::Find(PageStore& store, const std::string& dataSet, std::string_view id) {
    if (!Summarised(store)) return std::nullopt;
    const std::string path = CompanionPath(dataSet, ".hd");
    const std::optional<FileStamp> before = StampOf(path);
    if (!before) return std::nullopt;
    const std::array<char, 8> field = IdField(id);
    {
        std::lock_guard lock(state_->mutex);
        // A matching stamp means the file is in the summarised state, so the answer comes without
        // reading it.
        if (Entry* e = state_->Matching(path, *before)) return e->summary->ids.Find(field);
    }
    // A file changed a moment ago is read as it is at every call until it settles.
    std::chrono::nanoseconds settle;
    {
        std::lock_guard lock(state_->mutex);
        settle = state_->settle;
    }
    if (!Settled(*before, settle)) return std::nullopt;
    std::unique_ptr<HeaderSummary> summary = ReadSummary(store, path);
    const int found = summary->ids.Find(field);
    // Kept only if the stamp stayed still during the read and every whole record was read; the ID
    // found is returned either way.
    if (StampOf(path) == before && summary->pages == before->size / static_cast<std::int64_t>(kHeaderRecordSize)) {
        std::lock_guard lock(state_->mutex);
        state_->Keep(path, *before, std::move(summary));
    }
    return found;
}

std::optional<bool> HeaderSummaries::Taken(PageStore& store, const std::string& dataSet,
                                           const std::array<char, 8>& id) {
    if (!Summarised(store)) return std::nullopt;
    const std::string path = CompanionPath(dataSet, ".hd");
    // No stamp and no file means nothing is stored yet, so no ID is taken.
    if (!StampOf(path) && !store.Files().Exists(path)) return false;
    const std::optional<int> found = Find(store, dataSet, std::string_view(id.data(), id.size()));
    if (!found) return std::nullopt;
    return *found >= 0;
}

std::unique_ptr<HeaderSummary> HeaderSummaries::TakeForWrite(PageStore& store, const std::string& dataSet) {
    if (!Summarised(store)) return nullptr;
    const std::string path = CompanionPath(dataSet, ".hd");
    const std::optional<FileStamp> before = StampOf(path);
    // A missing header file gives an empty summary for a writer about to create it; an existing
    // file that cannot be stamped gives none.
    if (!before) return store.Files().Exists(path) ? nullptr : std::make_unique<HeaderSummary>();
    {
        std::lock_guard lock(state_->mutex);
        if (Entry* e = state_->Matching(path, *before)) {
            // Moved out and dropped, so no reader uses it while the writer changes the file.
            std::unique_ptr<HeaderSummary> summary = std::move(e->summary);
            state_->Drop(path);
            return summary;
        }
    }
    std::unique_ptr<HeaderSummary> summary = ReadSummary(store, path);
    // The lock keeps this program's writers out; a program that writes without it gets no
    // summary trusted.
    if (StampOf(path) != before || summary->pages != before->size / static_cast<std::int64_t>(kHeaderRecordSize))
        return nullptr;
    return summary;
}

void HeaderSummaries::KeepAfterWrite(const std::string& dataSet, std::unique_ptr<HeaderSummary> summary) {
    if (!summary) return;
    const std::string path = CompanionPath(dataSet, ".hd");
    const std::optional<FileStamp> marked = MarkOwnWrite(path);
    std::lock_guard lock(state_->mutex);
    // The marked file's record count must equal the summary's pages; otherwise the entry for this
    // file is dropped rather than kept.
    if (!marked || marked->size / static_cast<std::int64_t>(kHeaderRecordSize) != summary->pages) {
        state_->Drop(path);
        return;
    }
    state_->Keep(path, *marked, std::move(summary));
}

void HeaderSummaries::SetSettleTime(std::chrono::nanoseconds settle) {
    std::lock_guard lock(state_->mutex);
    state_->settle = settle;
}

void HeaderSummaries::Forget() {
    std::lock_guard lock(state_->mutex);
    state_->entries.clear();
}

}  // namespace jb
