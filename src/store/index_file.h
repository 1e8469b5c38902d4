#pragma once
// The index of a data set as a program holds it: the index list, loaded from the data set's
// index file, added to page by page, and saved back. The list's own workings are in
// word_index.h, the words of a page in index_words.h.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/file_system.h"
#include "store/index_append.h"
#include "store/stop_words.h"
#include "store/word_index.h"

namespace jb {

// The index list of the current data set and its loaded flag.
class IndexList {
public:
    explicit IndexList(FileSystem& files = FileSystem::Default()) : files_(files), stopWords_(files) {}

    bool Loaded() const { return loaded_; }
    const WordIndex& Entries() const { return entries_; }
    // Access that may change the list: from then on it no longer counts as the file's copy.
    WordIndex& Entries() {
        matchesFile_ = false;
        return entries_;
    }
    FileSystem& Files() { return files_; }
    StopWords& Stops() { return stopWords_; }

    // A list made loaded here, not read from the file, is the whole index (a rebuild): saving it
    // replaces the file, whatever the file holds then.
    void SetLoaded(bool loaded) {
        loaded_ = loaded;
        matchesFile_ = false;
        if (loaded) loadedFileSize_ = kReplacesFile;
    }
    // The list was just read from the index file (LoadIndex).
    void SetLoadedFromFile() {
        loaded_ = true;
        matchesFile_ = true;
    }
    // The list holds what the index file held when it was loaded and nothing was changed since:
    // saving it would write the same entries again.
    bool MatchesFile() const { return loaded_ && matchesFile_; }
    // The size of the index file when the list was loaded from it, or after this program's own
    // last append to it; -1 when there was none.
    std::int64_t LoadedFileSize() const { return loadedFileSize_; }
    void SetLoadedFileSize(std::int64_t size) { loadedFileSize_ = size; }
    bool ReplacesFile() const { return loadedFileSize_ == kReplacesFile; }
    // Entries of this list were appended to the index file along with a page write: while no
    // other program appended meanwhile, the file still holds nothing the list lacks.
    void NoteAppend(const IndexAppend& append) {
        if (ReplacesFile()) return;
        loadedFileSize_ = append.error.empty() && append.sizeBefore == loadedFileSize_ ? append.sizeAfter : kUnknownFile;
    }

private:
    FileSystem& files_;
    StopWords stopWords_;
    WordIndex entries_;
    bool loaded_ = false;
    bool matchesFile_ = false;
    static constexpr std::int64_t kReplacesFile = -2;
    static constexpr std::int64_t kUnknownFile = -3;  // matches no file size: saving merges the file
    std::int64_t loadedFileSize_ = -1;
};

// Makes the list from the data set's index file (an absent file is an empty index) and sets the
// loaded flag. Throws IoError when the file exists but cannot be read.
void LoadIndex(IndexList& list, const std::string& dataSet);
// Writes the list to the data set's index file (through IndexFileWriter), frees the list and
// clears the loaded flag. Entries another program added to the file since the list was loaded
// (the file's size changed) are kept: the file's entries join the list first. A list that still
// matches the file it was loaded from is only freed: the file holds its entries already (an
// absent file holds none). Throws IoError when the file cannot be written; the list is then
// kept. Does nothing while the list is not loaded (there is no list to write).
void SaveIndex(IndexList& list, const std::string& dataSet);

// Adds an entry word=id for every indexable word of a page's plain text, with the stop-word list
// of the data set's folder. Loads the list first when it is not loaded. Writes nothing.
void AddPageWords(IndexList& list, const std::string& dataSet, std::string_view id, std::string_view plainText);

}  // namespace jb
