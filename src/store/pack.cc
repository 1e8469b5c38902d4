// The header purge and the pack. Both build the new file beside the old one and rename it over
// the old one, so that at every moment the data set has a header file that matches its data (or,
// on a file system without hard links, the old data file under ".jbo" for the moment between two
// renames, which FinishInterruptedPack puts back).

#include <algorithm>
#include <limits>

#include "store/dataset_caches.h"
#include "store/dataset_lock.h"
#include "store/dataset_paths.h"
#include "store/io_error.h"
#include "store/page_store.h"


namespace jb {

namespace {

constexpr std::size_t kCopyPiece = 4 << 20;
// Ranges at least this long are copied by the system (File::CopyFrom), without passing through
// the program; shorter ones, single bodies among garbage, are read in groups and written in
// large pieces, as a system call for each would cost more than its bytes.
constexpr std::int64_t kDirectRange = 16 << 10;
// Short ranges less than this far apart are read with one call, the garbage between them too.
constexpr std::int64_t kReadAcross = 32 << 10;
// After this many bytes the new data file's write-back is started, so that the disk works while
// the copy goes on and the final sync has little left to wait for.
constexpr std::int64_t kWriteBackStep = 8 << 20;

void WriteRecords(File& file, const std::vector<HeaderRecord>& records) {
    std::vector<std::uint8_t> bytes(records.size() * kHeaderRecordSize);
    for (std::size_t i = 0; i < records.size(); ++i) EncodeHeaderRecord(records[i], bytes.data() + i * kHeaderRecordSize);
    file.Write(bytes.data(), bytes.size());
}

// A range of bytes of the old data file.
struct Range {
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::int64_t End() const { return start + length; }
};

// Appends ranges of the old data file to the new one, in the order given: long ranges through
// the system's copy, short ones gathered and written in pieces of up to kCopyPiece bytes.
class RangeCopier {
public:
    RangeCopier(File& from, File& to) : from_(from), to_(to) {}

    void Copy(const std::vector<Range>& ranges) {
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            const Range& range = ranges[i];
            if (range.length >= kDirectRange) {
                Flush();
                to_.CopyFrom(from_, range.start, range.length);
            } else {
                if (range.start < readStart_ || range.End() > readStart_ + static_cast<std::int64_t>(read_.size()))
                    ReadGroup(ranges, i);
                Buffer(read_.data() + (range.start - readStart_), static_cast<std::size_t>(range.length));
            }
            sinceWriteBack_ += range.length;
            if (sinceWriteBack_ >= kWriteBackStep) {
                Flush();
                to_.StartSync();
                sinceWriteBack_ = 0;
            }
        }
        Flush();
    }

private:
    // Reads short range i with the short ranges after it that lie just beyond it, up to the
    // first long one.
    void ReadGroup(const std::vector<Range>& ranges, std::size_t i) {
        readStart_ = ranges[i].start;
        std::int64_t end = ranges[i].End();
        for (std::size_t j = i + 1; j < ranges.size(); ++j) {
            const Range& next = ranges[j];
            if (next.length >= kDirectRange || next.start < end || next.start - end > kReadAcross ||
                next.End() - readStart_ > static_cast<std::int64_t>(kCopyPiece))
                break;
            end = next.End();
        }
        read_.resize(static_cast<std::size_t>(end - readStart_));
        from_.Seek(readStart_);
        from_.ReadExactly(read_.data(), read_.size());
    }

    void Buffer(const char* bytes, std::size_t n) {
        if (buffer_.size() + n > kCopyPiece) Flush();
        buffer_.insert(buffer_.end(), bytes, bytes + n);
    }

    void Flush() {
        if (!buffer_.empty()) to_.Write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    File& from_;
    File& to_;
    std::vector<char> read_;  // bytes of the old file from readStart_ on
    std::int64_t readStart_ = 0;
    std::vector<char> buffer_;
    std::int64_t sinceWriteBack_ = 0;
};

}  // namespace

unsigned PageStore::PurgeDeletedHeaders(const std::string& dataSet) {
    DataSetLock lock(dataSet);
    FinishInterruptedPack(dataSet);
    const std::string headerPath = CompanionPath(dataSet, ".hd");
    const std::string newHeaderPath = CompanionPath(dataSet, ".hd1");
    if (!files_.Open(headerPath, OpenMode::kRead)) return kStatusHeaderUnopenable;
    std::vector<HeaderRecord> records = ReadAllHeaders(dataSet);
    std::erase_if(records, [](const HeaderRecord& r) { return r.IsDeleted(); });
    auto newHeader = files_.Open(newHeaderPath, OpenMode::kCreate);
    if (!newHeader) return kStatusNewHeaderUncreatable;
    try {
        WriteRecords(*newHeader, records);
        newHeader->Sync();
        newHeader.reset();
        files_.Rename(newHeaderPath, headerPath);
        files_.SyncFolder(headerPath);
    } catch (...) {
        newHeader.reset();
        files_.Remove(newHeaderPath);
        throw;
    }
    return kStatusOk;
}

unsigned PageStore::PackDataSet(const std::string& dataSet, PackReport* report) {
    DataSetLock lock(dataSet);
    FinishInterruptedPack(dataSet);
    // A phrase cache made meanwhile would describe the data file the pack replaces.
    StopCacheWork(dataSet);
    const std::string headerPath = CompanionPath(dataSet, ".hd");
    const std::string newHeaderPath = CompanionPath(dataSet, ".hd1");
    const std::string newDataPath = CompanionPath(dataSet, ".jb1");
    if (!files_.Open(headerPath, OpenMode::kRead)) return kStatusHeaderUnopenable;
    std::vector<HeaderRecord> records = ReadAllHeaders(dataSet);
    PackReport done;
    done.sizeBefore = std::max<std::int64_t>(files_.FileSize(dataSet), 0);
    done.dropped = static_cast<int>(std::count_if(records.begin(), records.end(),
                                                  [](const HeaderRecord& r) { return r.IsDeleted(); }));
    done.pages = static_cast<int>(records.size()) - done.dropped;
    if (records.empty()) {  // nothing to copy, nothing to drop
        done.sizeAfter = done.sizeBefore;
        if (report) *report = done;
        return kStatusOk;
    }

    auto newHeader = files_.Open(newHeaderPath, OpenMode::kCreate);
    if (!newHeader) return kStatusNewHeaderUncreatable;
    auto data = files_.Open(dataSet, OpenMode::kRead);
    if (!data) {
        newHeader.reset();
        files_.Remove(newHeaderPath);
        return kStatusDataFileUnopenable;
    }
    // A ".jb1" left by an interrupted pack stays at the front of the new data file.
    const bool hadNewData = files_.Exists(newDataPath);
    auto newData = files_.Open(newDataPath, hadNewData ? OpenMode::kReadWrite : OpenMode::kCreate);
    if (!newData) {
        newHeader.reset();
        files_.Remove(newHeaderPath);
        return kStatusNewDataFileUnopenable;
    }
    auto discardNewFiles = [&] {
        newHeader.reset();
        newData.reset();
        files_.Remove(newHeaderPath);
        if (!hadNewData) files_.Remove(newDataPath);
    };
    try {
        const std::int64_t dataSize = data->Size();
        std::int64_t at = newData->Size();
        newData->SeekToEnd();
        // Bodies that follow each other in the data file are copied as one range.
        std::vector<Range> ranges;
        for (std::size_t i = 0; i < records.size(); ++i) {
            HeaderRecord& r = records[i];
            CheckBodyBounds(r, static_cast<int>(i), dataSize, dataSet);
            const std::int64_t length = r.end - r.start;
            if (at + length > std::numeric_limits<std::int32_t>::max())
                throw IoError(newDataPath, "The packed data file would pass the 2 GiB limit");
            if (length == 0) {  // deleted: nothing to copy, and no reason to end a range
                r.start = r.end = static_cast<std::int32_t>(at);
                continue;
            }
            if (ranges.empty() || r.start != ranges.back().End()) ranges.push_back(Range{r.start, 0});
            ranges.back().length += length;
            r.start = static_cast<std::int32_t>(at);
            r.end = static_cast<std::int32_t>(at + length);
            at += length;
        }
        RangeCopier(*data, *newData).Copy(ranges);
        // Deleted records are left out here, where the purge after the copy would drop them:
        // the new header file is already the purged one.
        std::erase_if(records, [](const HeaderRecord& r) { return r.IsDeleted(); });
        WriteRecords(*newHeader, records);
        // Both new files are on disk before either takes an old one's name.
        newData->Sync();
        newHeader->Sync();
        newHeader.reset();
        newData.reset();
        data.reset();
    } catch (...) {
        discardNewFiles();
        throw;
    }
    const unsigned status = ReplaceWithPacked(dataSet);
    if (status != kStatusOk) return status;
    done.sizeAfter = files_.FileSize(dataSet);
    if (report) *report = done;
    return kStatusOk;
}

// Moves ".jb1" over the data file and ".hd1" over the header file. The old data file keeps a
// second name, ".jbo", until both are in place, so that a failure of the second rename can put
// the old pair back. That name is a hard link where the file system has them; elsewhere (FAT,
// exFAT) the old data file is renamed to it, and for a moment there is no data file: should the
// program stop there, FinishInterruptedPack renames it back.
unsigned PageStore::ReplaceWithPacked(const std::string& dataSet) {
    const std::string headerPath = CompanionPath(dataSet, ".hd");
    const std::string newHeaderPath = CompanionPath(dataSet, ".hd1");
    const std::string newDataPath = CompanionPath(dataSet, ".jb1");
    const std::string oldDataPath = CompanionPath(dataSet, ".jbo");
    files_.Remove(oldDataPath);
    bool linked = true;
    try {
        files_.Link(dataSet, oldDataPath);
    } catch (const IoError&) {
        linked = false;
    }
    try {
        if (!linked) files_.Rename(dataSet, oldDataPath);
        files_.Rename(newDataPath, dataSet);
    } catch (...) {
        if (linked)
            files_.Remove(oldDataPath);
        else if (files_.Exists(oldDataPath))
            files_.Rename(oldDataPath, dataSet);
        files_.Remove(newHeaderPath);
        files_.Remove(newDataPath);
        throw;
    }
    try {
        files_.Rename(newHeaderPath, headerPath);
    } catch (...) {
        files_.Rename(oldDataPath, dataSet);
        files_.Remove(newHeaderPath);
        throw;
    }
    files_.Remove(oldDataPath);
    // The phrase cache describes the old data file: it would never serve again.
    if (const std::string cache = PhraseCachePath(dataSet); files_.Exists(cache)) files_.Remove(cache);
    files_.SyncFolder(dataSet);
    return kStatusOk;
}

// ReplaceWithPacked leaves ".jbo" only when it stopped part way. Which renames were done shows
// in the files left: ".jb1" is still there before the first, ".hd1" before the second.
bool PageStore::FinishInterruptedPack(const std::string& dataSet) {
    const std::string oldDataPath = CompanionPath(dataSet, ".jbo");
    if (!files_.Exists(oldDataPath)) return false;
    DataSetLock lock(dataSet);
    if (!files_.Exists(oldDataPath)) return false;  // another program finished it meanwhile
    const std::string newDataPath = CompanionPath(dataSet, ".jb1");
    const std::string newHeaderPath = CompanionPath(dataSet, ".hd1");
    if (!files_.Exists(dataSet)) {
        // Stopped after the old data file was renamed away (no hard links), before the packed
        // one took its place: the old one comes back, and the pack is as if it had not begun.
        files_.Rename(oldDataPath, dataSet);
        files_.Remove(newDataPath);
        files_.Remove(newHeaderPath);
        files_.SyncFolder(dataSet);
        return true;
    }
    if (!files_.Exists(newDataPath) && files_.Exists(newHeaderPath)) {
        // The new data file is in place but the header file is still the old one: the old data
        // file goes back, and the pack is as if it had not begun.
        files_.Rename(oldDataPath, dataSet);
        files_.Remove(newHeaderPath);
        files_.SyncFolder(dataSet);
        return true;
    }
    // Before the first rename ".jbo" is only a second name of the data file; after the second
    // the new pair is complete. Either way the data set's own files match.
    files_.Remove(oldDataPath);
    files_.SyncFolder(dataSet);
    return true;
}

}  // namespace jb
