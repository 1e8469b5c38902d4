#pragma once
// The window's import stores its pages a batch at a time: each page is made as Add, loading the
// piece into the editor and Update would make it (the editor's default font, the new page's
// reminder and created date, its index entries), but the pages of a batch are written with one
// sync for their bodies and entries and one for their records, not three syncs a page.

#include <string>
#include <vector>

#include "store/page_store.h"

namespace jb::workspace {
class TMainForm;
}

namespace jb::transfer {

class ImportBatch {
public:
    explicit ImportBatch(workspace::TMainForm& window) : window_(window) {}

    // Adds the page of a piece (rich text as cut from the file); stores the batch once it is
    // full. False when the store failed: the window has then said why, as Update says it.
    bool Add(const std::string& pieceRtf);
    // Stores the pages waiting. False as for Add.
    bool Store();

    // The same piece made into a page the way a user would: Add, load, Update. False when the
    // page could not be written (Update has said why).
    static bool AddThroughWindow(workspace::TMainForm& window, const std::string& pieceRtf);

private:
    struct Waiting {
        std::string piece;  // as cut, for the window to make it again when the batch fails
        NewPage page;
        std::string plainText;
        bool hasLines = false;
    };
    // Writes the batch; returns how many of its pages were stored, and notes a failure.
    std::size_t Write(std::vector<Waiting>& batch);

    workspace::TMainForm& window_;
    std::vector<Waiting> waiting_;
    std::size_t bytes_ = 0;
    bool failed_ = false;
};

}  // namespace jb::transfer
