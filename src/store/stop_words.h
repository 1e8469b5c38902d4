#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "store/file_system.h"

namespace jb {

// The stop-word list "Exclude.lst" of a data set's folder, kept between pages and read again
// when the file's modification time or size changes. A missing file is an empty list.
class StopWords {
public:
    explicit StopWords(FileSystem& files) : files_(files) {}
    // Whether the word (already lower case) is in the list of the folder, compared without
    // regard to ASCII letter case. Throws IoError when the file exists but cannot be read.
    bool Contains(const std::string& folder, const std::string& word);
    // Brings the cache up to date for the folder.
    void Refresh(const std::string& folder);
    bool ContainsCached(const std::string& word) const { return !words_.empty() && words_.count(word) != 0; }

private:
    FileSystem& files_;
    bool valid_ = false;
    std::string path_;
    std::int64_t size_ = -1;
    std::chrono::file_clock::time_point time_{};
    std::unordered_set<std::string> words_;
};

}  // namespace jb
