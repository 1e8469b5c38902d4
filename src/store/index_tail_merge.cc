#include "store/index_tail_merge.h"

#include "store/dataset_lock.h"
#include "store/dataset_paths.h"
#include "store/index_check_record.h"
#include "store/index_file.h"
#include "store/index_file_writer.h"

namespace jb {

bool IndexTailIsLong(long long tail, long long size) { return tail > 0 && tail * 16 > size; }

bool MergeLongIndexTail(const std::string& dataSet, long long smallestFile) {
    const std::string path = CompanionPath(dataSet, ".idx");
    IndexFileIdentity now;
    if (!IdentityOfPath(path, now) || now.size <= 0 || now.size < smallestFile) return false;
    if (auto record = ReadIndexCheckRecord(IndexCheckRecordPath(dataSet)))
        if (auto tail = TailBytesHint(*record, now); tail && !IndexTailIsLong(*tail, now.size)) return false;
    // Long, or not known: the file is loaded, and checked when no record vouches for it, before
    // the lock is taken, as the check of a large file takes seconds that other writers would
    // spend waiting. Under the lock, a file that changed meanwhile is loaded again.
    IndexList list;
    auto loadAndMeasure = [&] {
        if (!IdentityOfPath(path, now)) return false;
        LoadIndex(list, dataSet);
        // A file not in this program's form (its tail too long among them) has no tail to
        // measure: rewriting puts it in that form.
        const std::int64_t tail = list.Entries().MappedTailBytes();
        return tail < 0 || IndexTailIsLong(tail, list.LoadedFileSize());
    };
    if (!loadAndMeasure()) return false;
    DataSetLock lock(dataSet);
    IndexFileIdentity locked;
    if (!IdentityOfPath(path, locked)) return false;
    if (!(locked == now) && !loadAndMeasure()) return false;
    if (list.Entries().Empty()) return false;
    IndexFileWriter writer(list.Files(), dataSet);
    list.Entries().ForEach([&](std::string_view line) { writer.AddLine(line); });
    writer.Commit();
    return true;
}

}  // namespace jb
