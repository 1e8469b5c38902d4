/*
 * Streams index lines into a temporary .id1 file in blocks and commits it by rename. AddLine fills
 * block_ and calls Flush at each full block. The first Flush starts a thread running WriteBlocks,
 * and the two trade buffers through full_ and spare_ under mutex_ and changed_. Commit drains that
 * thread, syncs, renames, syncs the folder and writes a check record. Destroying an uncommitted
 * writer drops the queued blocks and removes the temporary file.
 */
#include "store/index_file_writer.h"

#include <system_error>
#include <utility>

#include "store/dataset_paths.h"
#include "store/index_check_record.h"
#include "store/io_error.h"

namespace jb {

IndexFileWriter::IndexFileWriter(FileSystem& files, const std::string& dataSet)
    : files_(files),
      lock_(dataSet),
      path_(CompanionPath(dataSet, ".idx")),
      temp_(CompanionPath(dataSet, ".id1")),
      recordPath_(IndexCheckRecordPath(dataSet)),
      file_(files.Open(temp_, OpenMode::kCreate)) {
    if (!file_) throw IoError(path_, "The index file cannot be created");
    // The extra room covers AddLine overshooting kBlock by one line before it flushes.
    block_.reserve(kBlock + 1024);
}

IndexFileWriter::~IndexFileWriter() {
    if (committed_) return;
    {
        std::lock_guard lock(mutex_);
        // Emptied before StopWriting, so the thread wakes to an empty queue and returns without
        // writing to a file about to be removed.
        full_.clear();  // not to be written: the file goes
    }
    StopWriting();
    file_.reset();
    files_.Remove(temp_);
}

void IndexFileWriter::StopWriting() {
    if (!writer_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void IndexFileWriter::WriteBlocks() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !full_.empty() || finishing_; });
        // Blocks queued before finishing are still written, because the thread returns only when
        // the queue is empty or a write has failed.
        if (full_.empty() || failure_) return;
        std::string block = std::move(full_.front());
        full_.erase(full_.begin());
        // The write runs with the lock released, so Flush can queue the next block meanwhile.
        lock.unlock();
        std::exception_ptr failed;
        try {
            file_->Write(block.data(), block.size());
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        if (failed) failure_ = failed;
        block.clear();
        // Cleared buffers keep their capacity and go back to Flush for reuse instead of a fresh
        // allocation per block.
        spare_.push_back(std::move(block));
        changed_.notify_all();
        if (failure_) return;
    }
}

void IndexFileWriter::Flush() {
    if (!writer_.joinable() && !failure_) {
        try {
            writer_ = std::thread([this] { WriteBlocks(); });
        } catch (const std::system_error&) {
            // No thread to be had: written here.
            file_->Write(block_.data(), block_.size());
            block_.clear();
            return;
        }
    }
    std::unique_lock lock(mutex_);
    // The producer waits while kWaitingBlocks blocks are queued.
    changed_.wait(lock, [&] { return full_.size() < kWaitingBlocks || failure_; });
    // A write failure on the thread surfaces here, in the caller of AddLine or Commit.
    if (failure_) std::rethrow_exception(failure_);
    full_.push_back(std::move(block_));
    if (spare_.empty()) {
        block_ = std::string();
        block_.reserve(kBlock + 1024);
    } else {
        block_ = std::move(spare_.back());
        spare_.pop_back();
    }
    changed_.notify_all();
}

void IndexFileWriter::Commit() {
    if (writer_.joinable()) {
        if (!block_.empty()) Flush();
        // WriteBlocks empties full_ before it ends, so every queued block reaches the file before
        // Sync.
        StopWriting();  // every block written first
        if (failure_) std::rethrow_exception(failure_);
    } else if (!block_.empty()) {
        file_->Write(block_.data(), block_.size());
    }
    // The sync comes before the rename, so the index name never points at bytes not yet durable.
    file_->Sync();
    file_.reset();
    files_.Rename(temp_, path_);
    // Set right after the rename, because the temporary name is gone and the destructor must not
    // remove it even if SyncFolder throws.
    committed_ = true;
    files_.SyncFolder(path_);
    // Where the sorted part ends, for deciding when to merge the tail of later appends; the
    // record vouches for nothing (the bytes were not read back), so the next load checks them.
    IndexCheckRecord record;
    if (IdentityOfPath(path_, record.file)) {
        // The whole new file counts as sorted, upper is set without looking at the lines, and
        // seenNs stays 0 so that RecordVouchesFor refuses this record.
        record.sortedEnd = record.file.size;
        record.sortedLines = static_cast<std::int64_t>(lines_);
        record.upper = true;
        WriteIndexCheckRecord(recordPath_, record);
    }
}

}  // namespace jb
