#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "store/dataset_lock.h"
#include "store/file_system.h"

namespace jb {

// Writes a whole new index file for a data set: the lines go to ".id1" beside the index file,
// which Commit syncs, renames over the index file and makes durable (the folder synced), so
// that a crash or power cut leaves the old file or the new one, never a part. Holds the data
// set's lock from construction to the end. A writer destroyed without Commit (a failure) removes
// ".id1". Throws IoError when a file call fails. A file of more than one block is written by a
// thread of its own while the next blocks are made (a million pages make gigabytes).
class IndexFileWriter {
public:
    IndexFileWriter(FileSystem& files, const std::string& dataSet);
    ~IndexFileWriter();
    IndexFileWriter(const IndexFileWriter&) = delete;
    IndexFileWriter& operator=(const IndexFileWriter&) = delete;
    // Adds the line made of `text` and `more`, ended by CR LF.
    void AddLine(std::string_view text, std::string_view more = {}) {
        block_.append(text);
        block_.append(more);
        block_.append("\r\n");
        ++lines_;
        if (block_.size() >= kBlock) Flush();
    }
    void Commit();

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    static constexpr std::size_t kWaitingBlocks = 4;  // full blocks made ahead of the writing
    // Hands the block to the writing thread (started with the first), or writes it when no
    // thread is to be had. Throws what the writing failed with.
    void Flush();
    void WriteBlocks();  // the writing thread
    void StopWriting();  // waits for the writing thread to end
    FileSystem& files_;
    DataSetLock lock_;
    std::string path_, temp_, recordPath_;
    std::unique_ptr<File> file_;
    std::size_t lines_ = 0;
    std::string block_;
    bool committed_ = false;
    // Shared with the writing thread.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> full_, spare_;  // full_ in file order
    bool finishing_ = false;
    std::exception_ptr failure_;
    std::thread writer_;
};

}  // namespace jb
