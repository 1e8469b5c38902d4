/*
 * Loads, saves and extends a data set's IndexList against its .idx file. LoadIndex clears the
 * list, then maps the file when the list uses the default file system, and otherwise reads it
 * whole. SaveIndex only frees a list that is unchanged; otherwise it merges in entries another
 * program appended and rewrites the file through IndexFileWriter. AddPageWords loads the list on
 * first use and adds a page's entries. The file size noted at load is what SaveIndex compares to
 * decide whether to merge.
 */
#include "store/index_file.h"

#include <stdexcept>

#include "store/dataset_paths.h"
#include "store/index_check_record.h"
#include "store/index_file_writer.h"
#include "store/index_text.h"
#include "store/index_words.h"
#include "store/io_error.h"

namespace jb {

using index_text::ReadWhole;

void LoadIndex(IndexList& list, const std::string& dataSet) {
    const std::string path = CompanionPath(dataSet, ".idx");
    list.Entries().Clear();
    list.SetLoaded(false);
    // These resets come before any attempt, so an exception below leaves the list unloaded.
    list.SetLoadedFileSize(-1);
    // A file of the plain system is mapped, not read: the window shows its first page at once.
    if (&list.Files() == &FileSystem::Default()) {
        const std::int64_t size = list.Entries().MapFile(path, IndexCheckRecordPath(dataSet));
        // A negative size means the mapping did not happen, and the file is then opened and read
        // like any other.
        if (size >= 0) {
            list.SetLoadedFileSize(size);
            list.SetLoadedFromFile();
            return;
        }
    }
    auto file = list.Files().Open(path, OpenMode::kRead);
    if (!file) {
        // An absent file is an empty index: the list is then marked loaded while empty.
        if (list.Files().Exists(path)) throw IoError(path, "The index file cannot be opened");
    } else {
        try {
            list.SetLoadedFileSize(file->Size());
            list.Entries().AssignFileText(ReadWhole(*file));
        } catch (const std::length_error& e) {
            list.Entries().Clear();
            throw IoError(path, e.what());
        }
    }
    list.SetLoadedFromFile();
}

void SaveIndex(IndexList& list, const std::string& dataSet) {
    if (!list.Loaded()) return;
    // Nothing changed since the load, so the list is only freed: no lock is taken and nothing is
    // written.
    if (list.MatchesFile()) {
        list.Entries().Clear();
        list.SetLoaded(false);
        return;
    }
    // Built first, so the data set's lock is held while the file is measured and merged, and until
    // Commit's rename.
    IndexFileWriter writer(list.Files(), dataSet);
    // Another program (jotterbase-cli add, import) may have added entries since the load: the
    // file's entries join the list, so that writing it drops none of them.
    const std::string path = CompanionPath(dataSet, ".idx");
    const std::int64_t nowSize = list.Files().Exists(path) ? list.Files().FileSize(path) : -1;
    // Loaded at 4000 bytes and now 4600, the file's lines are merged in; a rebuilt list replaces
    // the file, and a file now empty or absent adds nothing.
    if (!list.ReplacesFile() && nowSize != list.LoadedFileSize() && nowSize > 0) {
        auto file = list.Files().Open(path, OpenMode::kRead);
        if (!file) throw IoError(path, "The index file cannot be opened");
        WordIndex theirs;
        theirs.AssignFileText(ReadWhole(*file));
        list.Entries().AddAll(theirs.Lines());
    }
    list.Entries().ForEach([&](std::string_view line) { writer.AddLine(line); });
    writer.Commit();
    // Reached only after Commit returns; an exception from Commit skips this and keeps the list
    // loaded.
    list.Entries().Clear();
    list.SetLoaded(false);
}

void AddPageWords(IndexList& list, const std::string& dataSet, std::string_view id, std::string_view plainText) {
    if (!list.Loaded()) LoadIndex(list, dataSet);
    list.Entries().AddAll(PageEntries(list.Stops(), dataSet, id, plainText));
}

}  // namespace jb
