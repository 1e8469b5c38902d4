/*
 * Keeps a data set's pages in two files: the bodies, each ending with a trailer byte marking it
 * read-only or writable, in the data file, and one fixed-size record per page in the ".hd" header
 * file, holding the page's ID, dates, password field and its body's byte range [start, end).
 * Writes run under the data set's lock: the text is staged in ".ptm", appended to the data file
 * with its trailer and synced, index lines are appended, and only then is the header record
 * written and synced. Reads go from a record to its body. Lookups by ID ask HeaderSummaries first
 * and otherwise scan the header file in blocks.
 */
#include "store/page_store.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "protect/page_key.h"
#include "protect/decipher.h"
#include "store/dataset_lock.h"
#include "store/dataset_paths.h"
#include "store/header_summary.h"
#include "store/io_error.h"

namespace jb {

namespace {

std::string HeaderPath(const std::string& dataSet) { return CompanionPath(dataSet, ".hd"); }

// A write may name the page one past the last, which appends it; a read may not. With 5 pages,
// reads accept 0 to 4 and writes accept 0 to 5.
void CheckPageNumber(int n, int count, const std::string& dataSet, bool forWrite) {
    int limit = forWrite ? count : count - 1;
    if (n < 0 || n > limit) {
        throw IoError(dataSet, "There is no page " + std::to_string(n) + " (the data set has " +
                                   std::to_string(count) + " pages)");
    }
}

void WriteWholeFile(File& file, std::string_view bytes) { file.Write(bytes.data(), bytes.size()); }

// One past the last byte in [from, to) of the data file that is not a trailer byte; `from` when
// there is none. A record cut back to it keeps what is left of its body and still reads as
// damaged, since a body ends with its trailer byte.
std::int32_t LastBodyByteBefore(File& data, std::int32_t from, std::int64_t to) {
    char block[4096];
    while (to > from) {
        // Reads backwards in blocks of up to 4096 bytes: with from 100 and to 5000, it reads [904,
        // 5000) first, then [100, 904).
        const std::int64_t at = std::max<std::int64_t>(from, to - static_cast<std::int64_t>(sizeof block));
        data.Seek(at);
        data.ReadExactly(block, static_cast<std::size_t>(to - at));
        // Scans the block from its end, so the first non-trailer byte found is the last one in the
        // range, and the position just after it is returned.
        for (std::int64_t i = to - at; i > 0; --i)
            if (!IsTrailerByte(static_cast<unsigned char>(block[i - 1]))) return static_cast<std::int32_t>(at + i);
        to = at;
    }
    return from;
}

}  // namespace

// An empty body (start equal to end) passes; a negative start, an end before the start or an end
// past the data file's size throws.
void CheckBodyBounds(const HeaderRecord& r, int n, std::int64_t dataFileSize, const std::string& dataSet) {
    if (r.start < 0 || r.end < r.start || r.end > dataFileSize) {
        throw IoError(dataSet, "Page " + std::to_string(n) + " is damaged: its record points at bytes " +
                                   std::to_string(r.start) + " to " + std::to_string(r.end) +
                                   " but the data file holds " + std::to_string(dataFileSize) + " bytes");
    }
}

// random_ is seeded once per store and supplies the IDs of NewPageId.
PageStore::PageStore(FileSystem& files, const Clock& clock)
    : files_(files), clock_(clock), random_(std::random_device{}()) {}

template <class F>
void PageStore::ForEachHeaderBlock(const std::string& dataSet, F&& f) {
    auto header = files_.Open(HeaderPath(dataSet), OpenMode::kRead);
    if (!header) {
        if (files_.Exists(HeaderPath(dataSet))) throw IoError(HeaderPath(dataSet), "The header file cannot be opened");
        return;
    }
    const auto size = static_cast<std::size_t>(header->Size()) / kHeaderRecordSize * kHeaderRecordSize;
    std::vector<char> block(kHeaderRecordSize * 4096);
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = std::min(block.size(), size - at);
        header->ReadExactly(block.data(), n);
        if (!f(static_cast<const char*>(block.data()), n / kHeaderRecordSize)) return;
        at += n;
    }
}

// A missing or empty header file counts as no pages; a trailing partial record is not counted.
int PageStore::PageCount(const std::string& dataSet) {
    std::int64_t size = files_.FileSize(HeaderPath(dataSet));
    if (size <= 0) return 0;
    return static_cast<int>(size / static_cast<std::int64_t>(kHeaderRecordSize));
}

// The record gives ID, dates and body range; the body is read only when the range is not empty,
// and it must end with a trailer byte, which also tells whether the page is read-only.
unsigned PageStore::ReadPageBody(const std::string& dataSet, int n, PageInfo& info, std::string& body) {
    body.clear();
    auto header = files_.Open(HeaderPath(dataSet), OpenMode::kRead);
    if (!header) return kStatusHeaderUnopenable;
    CheckPageNumber(n, static_cast<int>(header->Size() / static_cast<std::int64_t>(kHeaderRecordSize)), dataSet, false);
    std::uint8_t bytes[kHeaderRecordSize];
    header->Seek(static_cast<std::int64_t>(n) * kHeaderRecordSize);
    header->ReadExactly(bytes, sizeof bytes);
    header.reset();
    HeaderRecord r = DecodeHeaderRecord(bytes);
    info.id += r.Id();
    info.created = r.created;
    info.reminder = r.reminder;
    info.modified = r.modified;
    // An empty range returns with the ID and dates only: the data file is not opened, and
    // info.password and info.readOnly are not set.
    if (r.end == r.start) return kStatusOk;

    std::string password = r.Password();
    auto data = files_.Open(dataSet, OpenMode::kRead);
    if (!data) return kStatusDataFileUnopenable;
    CheckBodyBounds(r, n, data->Size(), dataSet);
    info.password = password;
    body.resize(static_cast<std::size_t>(r.end - r.start));
    data->Seek(r.start);
    data->ReadExactly(body.data(), body.size());
    // The body is not empty here, since an empty range has already returned, so back() is its last
    // byte.
    const auto trailer = static_cast<unsigned char>(body.back());
    if (!IsTrailerByte(trailer))
        throw IoError(dataSet, "Page " + std::to_string(n) + " is damaged: its body does not end with its trailer byte");
    info.readOnly = trailer == kTrailerReadOnly;
    return kStatusOk;
}

// Writes the body as stored, trailer byte included, to ".tpm"; a page with an empty body creates
// no such file and still returns OK.
unsigned PageStore::ReadPage(const std::string& dataSet, int n, PageInfo& info) {
    std::string body;
    unsigned status = ReadPageBody(dataSet, n, info, body);
    if (status != kStatusOk || body.empty()) return status;
    auto readOut = files_.Open(CompanionPath(dataSet, ".tpm"), OpenMode::kCreate);
    if (!readOut) return kStatusReadOutUncreatable;
    WriteWholeFile(*readOut, body);
    return kStatusOk;
}

// Stages the page text in ".ptm" for WritePage to copy; with a password the text is enciphered
// first, so the stored body is the enciphered bytes. Failure to create the file throws.
unsigned PageStore::WriteBodyFile(const std::string& dataSet, std::string_view password, std::string_view text) {
    const std::string writeIn = CompanionPath(dataSet, ".ptm");
    // A protected page is enciphered in memory: a file holding its text in clear would stay on
    // disk, readable, whenever the program stopped before removing it.
    auto out = files_.Open(writeIn, OpenMode::kCreate);
    if (!out) throw IoError(writeIn, "File could not be created");
    if (password.empty())
        WriteWholeFile(*out, text);
    else
        WriteWholeFile(*out, Rc4Bytes(PageKey(password), text));
    return kStatusOk;
}

// The body goes to the data file's end and is synced before the header record that points at it is
// written, so the new record is written only once its body is on disk. The old body of a rewritten
// page stays in the data file, unreferenced, until a pack.
unsigned PageStore::WritePage(const std::string& dataSet, int n, std::string_view password, bool deleted,
                              bool readOnly, std::string_view id, std::string_view text, double reminder,
                              double created, IndexAppend* index) {
    DataSetLock lock(dataSet);
    // A pack stopped between its renames leaves a header file that does not match the data
    // file: a body appended now would be lost when the pack is put right.
    FinishInterruptedPack(dataSet);
    // Counted under the lock, so no other writer changes the page count before the record is
    // written.
    const int count = PageCount(dataSet);
    CheckPageNumber(n, count, dataSet, true);
    // What this program knows of the header file (under the lock, checked against its stamp)
    // spares the write a read of the whole file; without it the file is read as before.
    std::unique_ptr<HeaderSummary> summary = HeaderSummaries::Kept().TakeForWrite(*this, dataSet);
    // A summary whose page count differs from the header file's describes an earlier file and is
    // dropped.
    if (summary && summary->pages != count) summary.reset();
    HeaderRecord r;
    r.passwordField = EncodePasswordField(password);
    WriteBodyFile(dataSet, password, text);

    const std::string writeIn = CompanionPath(dataSet, ".ptm");
    {
        bool exists = files_.Exists(dataSet);
        auto data = files_.Open(dataSet, exists ? OpenMode::kReadWrite : OpenMode::kCreate);
        if (!data) {
            files_.Remove(writeIn);
            return exists ? kStatusDataFileUnopenable : kStatusDataFileUncreatable;
        }
        // A record claiming bytes past the data file's end (a file cut short, a damaged end
        // field) is damage, not room to keep: it is cut back first, so that the new body can lie
        // at the file's end without that page coming to read it.
        if (!summary || summary->furthestEnd > data->Size()) {
            // The summary's furthest end was a claim cut back now: it is read again next time.
            if (!CutClaimsPastTheEnd(dataSet, *data).empty()) summary.reset();
        }
        // The data file's size after any cut-back is where the new body begins.
        const std::int64_t size = data->Size();
        const std::int64_t start = size;
        auto body = files_.Open(writeIn, OpenMode::kRead);
        if (!body) return kStatusWriteInUnopenable;
        std::int64_t bodySize = body->Size();
        // Offsets are stored as 32-bit values, so the body and its trailer byte must end within
        // that range: a 2147483000-byte data file and a 700-byte body give 2147483701, past
        // 2147483647, and the write stops with kStatusDataFileFull, removing the staged file.
        if (start + bodySize + 1 > std::numeric_limits<std::int32_t>::max()) {
            body.reset();
            files_.Remove(writeIn);
            return kStatusDataFileFull;
        }
        std::string bytes(static_cast<std::size_t>(bodySize) + 1, '\0');
        body->ReadExactly(bytes.data(), static_cast<std::size_t>(bodySize));
        // The trailer byte is the body's last byte; ReadPageBody takes a body without it as
        // damage.
        bytes.back() = static_cast<char>(readOnly ? kTrailerReadOnly : kTrailerWritable);
        data->SeekToEnd();
        WriteWholeFile(*data, bytes);
        data->Sync();
        // A data file made by this write has its folder synced too, so its name survives a crash.
        if (!exists) files_.SyncFolder(dataSet);
        body.reset();
        files_.Remove(writeIn);
        r.start = static_cast<std::int32_t>(start);
        // The end includes the trailer byte: a 10-byte text written at 1000 gives start 1000 and
        // end 1011.
        r.end = static_cast<std::int32_t>(size + static_cast<std::int64_t>(bytes.size()));
    }
    if (!files_.Open(dataSet, OpenMode::kReadWrite)) return kStatusDataFileUnopenable;
    // A deleted page keeps its start with an empty range; its body bytes stay in the data file,
    // unreferenced, until a pack.
    if (deleted) r.end = r.start;
    // Index lines go after the body and before the header record; their failure is noted in
    // index->error and does not stop the write.
    if (index && !index->text.empty()) AppendIndexLines(dataSet, *index);

    r.id = IdField(id);
    r.created = created;
    r.reminder = reminder;
    // The modified date comes from the clock, not from the caller.
    r.modified = clock_.Today();
    const std::string headerPath = HeaderPath(dataSet);
    bool exists = files_.Exists(headerPath);
    auto header = files_.Open(headerPath, exists ? OpenMode::kReadWrite : OpenMode::kCreate);
    if (!header) return exists ? kStatusHeaderUnopenable : kStatusHeaderUncreatable;
    std::uint8_t bytes[kHeaderRecordSize];
    EncodeHeaderRecord(r, bytes);
    // Writing at n times the record size replaces an existing record, or extends the file by one
    // when n equals count.
    header->Seek(static_cast<std::int64_t>(n) * kHeaderRecordSize);
    header->Write(bytes, sizeof bytes);
    header->Sync();
    if (!exists) files_.SyncFolder(headerPath);
    header.reset();
    // The summary follows the write: Append for a new page, Replace for an old one. When Replace
    // returns false the summary is not kept, and the next write reads the header file again.
    if (summary && (n == count ? (summary->Append(r, n), true) : summary->Replace(r, n)))
        HeaderSummaries::Kept().KeepAfterWrite(dataSet, std::move(summary));
    return kStatusOk;
}

// Takes the lock itself; a data set with no data file has nothing to cut.
std::vector<int> PageStore::CutClaimsPastTheEnd(const std::string& dataSet) {
    DataSetLock lock(dataSet);
    auto data = files_.Open(dataSet, OpenMode::kRead);
    if (!data) return {};
    return CutClaimsPastTheEnd(dataSet, *data);
}

// Gathers the records to cut in one scan, then writes only their start and end fields, so the
// header file is opened for writing only when something must change. Returns the page numbers
// changed.
std::vector<int> PageStore::CutClaimsPastTheEnd(const std::string& dataSet, File& data) {
    const std::int64_t size = data.Size();
    std::vector<std::pair<int, HeaderRecord>> cut;
    int n = 0;
    ForEachHeaderBlock(dataSet, [&](const char* records, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i, ++n) {
            HeaderRecord r;
            std::memcpy(&r, records + i * kHeaderRecordSize, kHeaderRecordSize);
            // Deleted records and records within the data file are left as they are.
            if (r.IsDeleted() || r.end <= size) continue;
            r.end = LastBodyByteBefore(data, std::max(r.start, 0), size);
            // When no body byte is left, the end is set one before the start: CheckBodyBounds then
            // reports the page as damaged, where an end equal to the start would read as an empty
            // body.
            if (r.end <= r.start) {
                r.start = std::max(r.start, 0);
                r.end = r.start - 1;
            }
            cut.emplace_back(n, r);
        }
        return true;
    });
    if (cut.empty()) return {};
    auto header = files_.Open(HeaderPath(dataSet), OpenMode::kReadWrite);
    if (!header) throw IoError(HeaderPath(dataSet), "The header file cannot be opened for writing");
    std::vector<int> pages;
    for (const auto& [page, r] : cut) {
        // Start and end are written with one call, as adjacent fields of the stored record.
        header->Seek(static_cast<std::int64_t>(page) * kHeaderRecordSize + offsetof(HeaderRecord, start));
        header->Write(&r.start, sizeof r.start + sizeof r.end);
        pages.push_back(page);
    }
    header->Sync();
    return pages;
}

// Appends the page's index lines to ".idx" and records the file's size before the append (-1 when
// the file is new) and after it. Any IoError goes into index.error instead of propagating, so the
// page write goes on.
void PageStore::AppendIndexLines(const std::string& dataSet, IndexAppend& index) {
    const std::string path = CompanionPath(dataSet, ".idx");
    try {
        const bool exists = files_.Exists(path);
        auto file = files_.Open(path, exists ? OpenMode::kReadWrite : OpenMode::kCreate);
        if (!file) throw IoError(path, "The index file cannot be opened for writing");
        // A line left unfinished (a program stopped while appending) is ended first, so that it
        // cannot run into the first new entry.
        std::string lines;
        const std::int64_t size = file->Size();
        index.sizeBefore = exists ? size : -1;
        if (size > 0) {
            char last = 0;
            file->Seek(size - 1);
            file->ReadExactly(&last, 1);
            // For example, an existing 100-byte file ending in a letter and 20 bytes of text give
            // 22 bytes written and a sizeAfter of 122.
            if (last != '\n' && last != '\r') lines = "\r\n";
        }
        lines += index.text;
        file->SeekToEnd();
        WriteWholeFile(*file, lines);
        file->Sync();
        if (!exists) files_.SyncFolder(path);
        index.sizeAfter = size + static_cast<std::int64_t>(lines.size());
    } catch (const IoError& e) {
        index.error = e.what();
    }
}

// Reads only the first 8 bytes of record n, the ID field; with no header file the answer is an
// empty string.
std::string PageStore::PageIdAt(const std::string& dataSet, int n) {
    auto header = files_.Open(HeaderPath(dataSet), OpenMode::kRead);
    if (!header) return {};
    if (n < 0) throw IoError(HeaderPath(dataSet), "There is no page " + std::to_string(n));
    char id[8];
    header->Seek(static_cast<std::int64_t>(n) * kHeaderRecordSize);
    header->ReadExactly(id, sizeof id);
    HeaderRecord r;
    std::copy(id, id + 8, r.id.begin());
    return r.Id();
}

// Returns -1 when the header file cannot be opened and -2 when no record has the ID; with repeated
// IDs the first page wins, as the scan stops at the first match.
int PageStore::FindPageById(const std::string& dataSet, std::string_view id) {
    if (!files_.Open(HeaderPath(dataSet), OpenMode::kRead)) return -1;
    if (const std::optional<int> found = HeaderSummaries::Kept().Find(*this, dataSet, id)) return *found;
    const std::array<char, 8> wanted = IdField(id);
    int found = -2;
    int n = 0;
    ForEachHeaderBlock(dataSet, [&](const char* records, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i, ++n) {
            if (std::memcmp(records + i * kHeaderRecordSize, wanted.data(), wanted.size()) == 0) {
                found = n;
                return false;
            }
        }
        return true;
    });
    return found;
}

int PageStore::FindPageById(const std::string& dataSet, std::string_view id, int lastSeenAt) {
    // The page where the ID was last seen is checked first, sparing a scan when it has not moved;
    // an out-of-range or stale guess falls back to the full lookup.
    if (lastSeenAt >= 0 && lastSeenAt < PageCount(dataSet) && PageIdAt(dataSet, lastSeenAt) == id) return lastSeenAt;
    return FindPageById(dataSet, id);
}

// The page count and the write happen under one lock, so the new page takes the next free number.
unsigned PageStore::AppendPage(const std::string& dataSet, std::string_view password, bool readOnly,
                               std::string_view id, std::string_view text, double reminder, double created, int& n,
                               IndexAppend* index) {
    DataSetLock lock(dataSet);
    n = PageCount(dataSet);
    return WritePage(dataSet, n, password, false, readOnly, id, text, reminder, created, index);
}

// Writes all bodies with one call and all records with one call, with no password and writable
// trailers. It stops at the first page that would pass the 32-bit offset limit, storing the pages
// before it and returning kStatusDataFileFull; `stored` says how many went in.
unsigned PageStore::AppendPages(const std::string& dataSet, const std::vector<NewPage>& pages, int& first,
                                int& stored, IndexAppend* index) {
    DataSetLock lock(dataSet);
    FinishInterruptedPack(dataSet);
    stored = 0;
    first = PageCount(dataSet);
    // No pages: first is the current count and stored stays 0.
    if (pages.empty()) return kStatusOk;
    std::unique_ptr<HeaderSummary> summary = HeaderSummaries::Kept().TakeForWrite(*this, dataSet);
    if (summary && summary->pages != first) summary.reset();

    std::vector<HeaderRecord> records;
    unsigned status = kStatusOk;
    {
        const bool exists = files_.Exists(dataSet);
        auto data = files_.Open(dataSet, exists ? OpenMode::kReadWrite : OpenMode::kCreate);
        if (!data) return exists ? kStatusDataFileUnopenable : kStatusDataFileUncreatable;
        if (!summary || summary->furthestEnd > data->Size()) {
            if (!CutClaimsPastTheEnd(dataSet, *data).empty()) summary.reset();
        }
        std::int64_t at = data->Size();
        std::string bodies;
        const double today = clock_.Today();
        const std::array<std::uint8_t, 8> noPassword = EncodePasswordField("");
        for (const NewPage& page : pages) {
            const std::int64_t end = at + static_cast<std::int64_t>(page.text.size()) + 1;
            if (end > std::numeric_limits<std::int32_t>::max()) {
                status = kStatusDataFileFull;
                break;
            }
            bodies += page.text;
            bodies += static_cast<char>(kTrailerWritable);
            HeaderRecord r;
            r.id = IdField(page.id);
            r.created = page.created;
            r.reminder = page.reminder;
            r.modified = today;
            r.start = static_cast<std::int32_t>(at);
            r.end = static_cast<std::int32_t>(end);
            r.passwordField = noPassword;
            records.push_back(r);
            at = end;
        }
        // When even the first page does not fit, nothing is written and the status is
        // kStatusDataFileFull.
        if (records.empty()) return status;
        data->SeekToEnd();
        WriteWholeFile(*data, bodies);
        data->Sync();
        if (!exists) files_.SyncFolder(dataSet);
    }
    if (!files_.Open(dataSet, OpenMode::kReadWrite)) return kStatusDataFileUnopenable;
    if (index && !index->text.empty()) AppendIndexLines(dataSet, *index);

    const std::string headerPath = HeaderPath(dataSet);
    const bool exists = files_.Exists(headerPath);
    auto header = files_.Open(headerPath, exists ? OpenMode::kReadWrite : OpenMode::kCreate);
    if (!header) return exists ? kStatusHeaderUnopenable : kStatusHeaderUncreatable;
    std::vector<std::uint8_t> bytes(records.size() * kHeaderRecordSize);
    for (std::size_t i = 0; i < records.size(); ++i) EncodeHeaderRecord(records[i], bytes.data() + i * kHeaderRecordSize);
    header->Seek(static_cast<std::int64_t>(first) * kHeaderRecordSize);
    header->Write(bytes.data(), bytes.size());
    header->Sync();
    if (!exists) files_.SyncFolder(headerPath);
    header.reset();
    stored = static_cast<int>(records.size());
    if (summary) {
        for (std::size_t i = 0; i < records.size(); ++i) summary->Append(records[i], first + static_cast<int>(i));
        HeaderSummaries::Kept().KeepAfterWrite(dataSet, std::move(summary));
    }
    return status;
}

unsigned PageStore::UpdatePage(const std::string& dataSet, int& n, std::string_view password, bool deleted,
                               bool readOnly, std::string_view id, std::string_view text, double reminder,
                               double created, IndexAppend* index) {
    DataSetLock lock(dataSet);
    // n is only a hint for where the ID was seen; an ID found nowhere appends the page, and n
    // returns the page number used.
    const int found = FindPageById(dataSet, id, n);
    n = found >= 0 ? found : PageCount(dataSet);
    return WritePage(dataSet, n, password, deleted, readOnly, id, text, reminder, created, index);
}

std::string PageStore::NewPageId(const std::string& dataSet, const std::vector<std::string>& alsoTaken) {
    for (;;) {
        char text[16];
        // An ID is 8 upper-case hex digits of a random number, such as "000000FF" for 255; one
        // already in alsoTaken, in this data set or in its counterpart is drawn again.
        std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(random_()));
        if (std::find(alsoTaken.begin(), alsoTaken.end(), text) != alsoTaken.end()) continue;
        if (!IdTaken(dataSet, text) && !IdTaken(CounterpartOf(dataSet), text)) return text;
    }
}

// Asks the kept summary first; otherwise scans the ID fields of the header file, stopping at the
// first match.
bool PageStore::IdTaken(const std::string& dataSet, std::string_view id) {
    const std::array<char, 8> field = IdField(id);
    if (const std::optional<bool> taken = HeaderSummaries::Kept().Taken(*this, dataSet, field)) return *taken;
    bool taken = false;
    ForEachHeaderBlock(dataSet, [&](const char* records, std::size_t count) {
        for (std::size_t i = 0; i < count && !taken; ++i)
            taken = std::memcmp(records + i * kHeaderRecordSize, field.data(), field.size()) == 0;
        return !taken;
    });
    return taken;
}

// Reads a double at `offset` bytes into record n; a missing header file gives
// kStatusDatesHeaderUnopenable.
unsigned PageStore::ReadDateAt(const std::string& dataSet, int n, std::size_t offset, double& value) {
    auto header = files_.Open(HeaderPath(dataSet), OpenMode::kRead);
    if (!header) return kStatusDatesHeaderUnopenable;
    if (n < 0) throw IoError(HeaderPath(dataSet), "There is no page " + std::to_string(n));
    header->Seek(static_cast<std::int64_t>(n) * kHeaderRecordSize + static_cast<std::int64_t>(offset));
    header->ReadExactly(&value, sizeof value);
    return kStatusOk;
}

// The three dates are the doubles at 8, 16 and 24 bytes into a record.
unsigned PageStore::ReadCreatedAt(const std::string& dataSet, int n, double& value) { return ReadDateAt(dataSet, n, 8, value); }
unsigned PageStore::ReadReminderAt(const std::string& dataSet, int n, double& value) { return ReadDateAt(dataSet, n, 16, value); }
unsigned PageStore::ReadModifiedAt(const std::string& dataSet, int n, double& value) { return ReadDateAt(dataSet, n, 24, value); }

// A missing header file gives no records, and one that exists but cannot be opened throws; a
// trailing partial record is not read.
std::vector<HeaderRecord> PageStore::ReadAllHeaders(const std::string& dataSet) {
    std::vector<HeaderRecord> records;
    auto header = files_.Open(HeaderPath(dataSet), OpenMode::kRead);
    if (!header) {
        if (files_.Exists(HeaderPath(dataSet))) throw IoError(HeaderPath(dataSet), "The header file cannot be opened");
        return records;
    }
    // The in-memory record has the stored layout, so the file is read straight into it.
    records.resize(static_cast<std::size_t>(header->Size()) / kHeaderRecordSize);
    header->ReadExactly(records.data(), records.size() * kHeaderRecordSize);
    return records;
}

}  // namespace jb
