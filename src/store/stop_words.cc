/*
 * Keeps the folder's stop-word list in memory between calls. Refresh compares the list file's
 * path, size and modification time with those of the last read, and reads and case-folds the lines
 * again only when one of them differs. Contains refreshes before every lookup in the set.
 */
#include "store/stop_words.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "store/index_text.h"
#include "store/io_error.h"

namespace jb {

using index_text::Fold;
using index_text::ReadWhole;
using index_text::SplitLines;

void StopWords::Refresh(const std::string& folder) {
    std::string path = folder + "Exclude.lst";
    std::int64_t size = files_.FileSize(path);
    std::error_code ec;
    std::chrono::file_clock::time_point time{};
    // The time is only asked for when the file exists; a missing file keeps the default time, so
    // on the next call a still-missing list counts as unchanged.
    if (size >= 0) time = std::filesystem::last_write_time(path, ec);
    if (valid_ && path == path_ && size == size_ && time == time_) return;
    // The cache is marked stale before reading, so if an IoError is thrown below, the half-filled
    // set is not trusted and the list is read again on the next call.
    valid_ = false;
    words_.clear();
    if (size >= 0) {
        auto file = files_.Open(path, OpenMode::kRead);
        if (!file) throw IoError(path, "The stop-word list cannot be opened");
        std::string text = ReadWhole(*file);
        SplitLines(text, [&](std::size_t start, std::size_t length) {
            std::string word = text.substr(start, length);
            // Each byte is folded, so lookups match regardless of ASCII letter case.
            for (char& c : word) c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
            words_.insert(std::move(word));
        });
    }
    path_ = path;
    size_ = size;
    time_ = time;
    valid_ = !ec;  // without a modification time the list is read again next time
}

bool StopWords::Contains(const std::string& folder, const std::string& word) {
    Refresh(folder);
    return ContainsCached(word);
}

}  // namespace jb
