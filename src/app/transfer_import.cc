// jotterbase-cli import: the same pages as the window's import of the same files, cut by the
// same layout, stored and indexed as Update stores and indexes them.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli_command.h"
#include "app/transfer_commands.h"
#include "store/dataset_lock.h"
#include "store/index_words.h"
#include "store/io_error.h"
#include "store/page_store.h"
#include "store/stop_words.h"
#include "transfer/file_types.h"
#include "transfer/page_cutter.h"

namespace jb::cli {
namespace {

// The import type of --type, as an index of the import file types; rich text when it is not
// given.
int ImportTypeIndex(const Args& args) {
    const std::string type = args.Value("type").value_or("rtf");
    static const char* const names[] = {"rtf", "txt", "html", "md"};
    for (int i = 0; i < 4; ++i)
        if (type == names[i]) return i;
    throw std::invalid_argument("'" + type + "' is not an import type: rtf|txt|html|md");
}

// What a binary file is refused with, and a text file that its type cannot read.
std::string RefusalOf(const std::string& file, transfer::FileKind kind, transfer::ImportContent content) {
    if (content == transfer::ImportContent::kBinary)
        return file + " cannot be read: it is not a text, RTF, HTML or Markdown file";
    return file + " cannot be read as " + (kind == transfer::FileKind::kRichText ? "rich text" : "text");
}

// File names are bytes: a name that is not UTF-8 could not pass through a QString unchanged, so
// the file is reached by its bytes.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw IoError(path, "The file cannot be read");
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw IoError(path, "The file cannot be read");
    return bytes;
}

bool IsFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

// Pages are stored a batch at a time, so that a file of thousands of pages costs a few syncs per
// batch, not per page; each is reported once its record is on disk.
constexpr std::size_t kBatchPages = 64;
constexpr std::size_t kBatchBytes = std::size_t{4} << 20;

class PageBatch {
public:
    PageBatch(PageStore& store, StopWords& stops, const std::string& dataSet)
        : store_(store), stops_(stops), dataSet_(dataSet) {}

    // Adds a page; stores the batch when it is full. Returns the pages stored.
    int Add(transfer::StoredPage page) {
        bytes_ += page.rtf.size();
        pages_.push_back(std::move(page));
        return pages_.size() >= kBatchPages || bytes_ >= kBatchBytes ? Store() : 0;
    }

    // Stores the pages waiting and prints "number<TAB>ID" for each. Returns how many.
    int Store() {
        if (pages_.empty()) return 0;
        // The IDs are drawn and the pages written as one step to other programs: none can take
        // an ID in between.
        DataSetLock lock(dataSet_);
        std::vector<NewPage> pages;
        std::vector<std::string> ids;
        std::vector<std::string> unindexed;  // why a page's entries could not be made
        std::vector<bool> indexed;
        IndexAppend entries;
        const double today = store_.Time().Today();
        for (transfer::StoredPage& page : pages_) {
            std::string id = store_.NewPageId(dataSet_, ids);
            const IndexAppend own = PageEntriesAppend(stops_, dataSet_, id, page.plainText);
            entries.text += own.text;
            unindexed.push_back(own.error);
            indexed.push_back(!own.text.empty());
            pages.push_back(NewPage{id, std::move(page.rtf), 0, today});
            ids.push_back(std::move(id));
        }
        pages_.clear();
        bytes_ = 0;
        int first = 0;
        int stored = 0;
        const unsigned status = store_.AppendPages(dataSet_, pages, first, stored, &entries);
        for (int i = 0; i < stored; ++i) {
            const auto at = static_cast<std::size_t>(i);
            std::cout << first + i << "\t" << ids[at] << "\n";
            const std::string& why = !unindexed[at].empty() || !indexed[at] ? unindexed[at] : entries.error;
            if (!why.empty()) std::cerr << UnindexedPageMessage(first + i, ids[at], dataSet_, why);
        }
        std::cout.flush();
        if (status != kStatusOk)
            throw std::runtime_error("Error #" + std::to_string(status) + " occured writing page " +
                                     std::to_string(first + stored));
        return stored;
    }

private:
    PageStore& store_;
    StopWords& stops_;
    const std::string& dataSet_;
    std::vector<transfer::StoredPage> pages_;
    std::size_t bytes_ = 0;
};

}  // namespace

int TransferImport(const std::vector<std::string>& words) {
    Args args = ParseArgs(words, kImportValued);
    if (args.words.empty()) return TransferUsage("import", kImportUsage, "name the files to import");
    const bool dos = args.Has("dos");
    const int typeIndex = ImportTypeIndex(args);
    // Without --type, a file's extension says what it is.
    const transfer::TypeChoice choice =
        args.Has("type") ? transfer::TypeChoice::kChosen : transfer::TypeChoice::kDefault;
    const std::string dataSet = DataSetPath(args);
    // Every file must be there before the first page is made, as the window stops at a missing one.
    for (const std::string& file : args.words) {
        if (!IsFile(file)) {
            std::cerr << "jotterbase-cli import: The file you have selected does not exist. (" << file << ")\n";
            return 1;
        }
    }
    PageStore store;
    StopWords stops(store.Files());
    PageBatch batch(store, stops, dataSet);
    int status = 0;
    for (const std::string& file : args.words) {
        const transfer::FileKind kind =
            dos ? transfer::FileKind::kPlainText : transfer::ImportKindOf(file, typeIndex, choice);
        transfer::ImportContent content = transfer::ImportContent::kText;
        std::unique_ptr<transfer::ParagraphSource> source = transfer::OpenImportSource(ReadFile(file), kind, &content);
        if (!source) {
            std::cerr << "jotterbase-cli import: " << RefusalOf(file, kind, content) << "; nothing of it is imported\n";
            status = 1;
            break;
        }
        transfer::PageCutter cutter(*source, dos);
        std::string rtf;
        bool any = false;
        try {
            while (cutter.NextPiece(rtf)) {
                any = true;
                // Once a batch is stored (and the lock let go), the index file's tail is merged
                // when it has grown long, as after any page added through this program.
                if (batch.Add(transfer::PageAsStored(rtf)) > 0) KeepIndexTailShort(dataSet, std::cerr);
            }
        } catch (...) {
            // The pages cut before the failure are kept, as they would be one at a time.
            batch.Store();
            throw;
        }
        // A file's pages are stored before the next file is read, as each file is imported whole
        // before the next.
        if (batch.Store() > 0) KeepIndexTailShort(dataSet, std::cerr);
        if (!any) std::cerr << "jotterbase-cli import: " << file << " holds no text: no page was made from it\n";
    }
    return status;
}

}  // namespace jb::cli
