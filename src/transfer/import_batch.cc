#include "transfer/import_batch.h"

#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <exception>
#include <utility>

#include "editor/rtf_bridge.h"
#include "store/dataset_lock.h"
#include "store/index_words.h"
#include "store/word_index.h"
#include "transfer/page_cutter.h"
#include "workspace/main_form.h"

namespace jb::transfer {
namespace {

// A batch is stored once it holds this many pages or bytes of rich text: a few syncs per batch
// instead of three a page, and little held in memory.
constexpr std::size_t kBatchPages = 64;
constexpr std::size_t kBatchBytes = std::size_t{4} << 20;

}  // namespace

bool ImportBatch::AddThroughWindow(workspace::TMainForm& window, const std::string& pieceRtf) {
    window.AddButtonClick();
    editor::LoadRtf(*window.EditBox->document(), pieceRtf);
    const int before = window.store.PageCount(window.ws.dataSet);
    window.UpdateButtonClick();
    // Update has said why a page could not be written.
    return window.store.PageCount(window.ws.dataSet) == before + 1;
}

bool ImportBatch::Add(const std::string& pieceRtf) {
    // The new page as Add starts it: empty, its created date and reminder those of a new page.
    window_.AddButtonClick();
    Waiting waiting;
    waiting.piece = pieceRtf;
    waiting.page.created = window_.ws.created;
    waiting.page.reminder = window_.StoredReminderValue();
    // The page counts as stored, as after Update: the reminder a new page starts with marks it
    // changed, and the next Add would ask about it.
    window_.SetModified(false);
    // The text as the editor would store it after loading the piece.
    StoredPage stored = PageAsStored(pieceRtf, window_.EditBox->document()->defaultFont());
    waiting.page.text = std::move(stored.rtf);
    waiting.plainText = std::move(stored.plainText);
    waiting.hasLines = stored.hasLines;
    bytes_ += waiting.page.text.size();
    waiting_.push_back(std::move(waiting));
    if (waiting_.size() < kBatchPages && bytes_ < kBatchBytes) return true;
    return Store();
}

std::size_t ImportBatch::Write(std::vector<Waiting>& batch) {
    PageStore& store = window_.store;
    const std::string& dataSet = window_.ws.dataSet;
    // The IDs are drawn and the pages written as one step to other programs, as Update does.
    DataSetLock hold(dataSet);
    const int before = store.PageCount(dataSet);
    std::vector<std::vector<std::string>> entries;
    try {
        std::vector<NewPage> pages;
        std::vector<std::string> ids;
        IndexAppend append;
        const WordIndex& present = std::as_const(window_.indexList).Entries();
        for (Waiting& waiting : batch) {
            waiting.page.id = store.NewPageId(dataSet, ids);
            ids.push_back(waiting.page.id);
            std::vector<std::string> own;
            if (waiting.hasLines) {
                own = PageEntries(window_.indexList.Stops(), dataSet, waiting.page.id, waiting.plainText);
                // As Update does: the background check of the index file is not waited for.
                std::erase_if(own, [&](const std::string& entry) { return present.HoldsWithoutWaiting(entry); });
                append.text += EntryLines(own);
            }
            entries.push_back(std::move(own));
            pages.push_back(std::move(waiting.page));
        }
        int first = 0;
        int stored = 0;
        const unsigned status = store.AppendPages(dataSet, pages, first, stored, &append);
        for (std::size_t i = 0; i < static_cast<std::size_t>(stored); ++i)
            window_.indexList.Entries().AddAll(std::move(entries[i]));
        if (stored > 0) window_.indexList.NoteAppend(append);
        if (status != kStatusOk) failed_ = true;
        return static_cast<std::size_t>(stored);
    } catch (const std::exception&) {
        // Records are written last: the pages whose records are there are stored, with their
        // entries in the index file.
        failed_ = true;
        const std::size_t stored =
            std::min(batch.size(), static_cast<std::size_t>(std::max(0, store.PageCount(dataSet) - before)));
        for (std::size_t i = 0; i < stored && i < entries.size(); ++i)
            window_.indexList.Entries().AddAll(std::move(entries[i]));
        return stored;
    }
}

bool ImportBatch::Store() {
    if (waiting_.empty()) return true;
    std::vector<Waiting> batch = std::move(waiting_);
    waiting_.clear();
    bytes_ = 0;
    failed_ = false;
    const std::size_t stored = Write(batch);
    window_.CaptionRefresh();
    if (!failed_) return true;
    // The pages not stored are made one at a time, as a user would: the first that cannot be
    // written stops the import with Update's own message, and leaves its text on screen.
    for (std::size_t i = stored; i < batch.size(); ++i)
        if (!AddThroughWindow(window_, batch[i].piece)) return false;
    return true;
}

}  // namespace jb::transfer
