/*
 * Builds one rich-text document, r1_, out of stored pages, for callers that then use that
 * document. ReadPageText fetches a page body and turns it into page text: sealed pages are opened
 * through the options' openSealed callback, and other password pages are deciphered once the
 * unlock callback agrees. AppendRange works through a run of page numbers, and AppendQuery works
 * through the page IDs listed in a query. Both append each page after the document's current end,
 * optionally between a separator line and a blank line. Clear must come first when a fresh
 * assembly is wanted.
 */
#include "transfer/page_assembly.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include "editor/rtf_bridge.h"
#include "protect/decipher.h"
#include "protect/page_key.h"
#include "protect/sealed_page.h"
#include "search/query_files.h"
#include "store/io_error.h"
#include "store/page_id_table.h"

namespace jb::transfer {

PageAssembly::PageAssembly() {
    r1_.setUndoRedoEnabled(false);
    r1_.setObjectName("r1");
    // Separator lines, and page text that names no font, read the same wherever the document is
    // made (the window, or the command line on the offscreen platform).
    r1_.setDefaultFont(QFont(QString::fromLatin1(kDefaultFontName), kDefaultFontPoints));
}

void PageAssembly::Clear() { r1_.clear(); }

// A cleared document still holds one block, so it is empty only when that single block has no
// text.
bool PageAssembly::IsEmpty() const { return r1_.blockCount() == 1 && r1_.isEmpty(); }

void PageAssembly::AppendLine(const QString& text) {
    QTextCursor cursor(&r1_);
    cursor.movePosition(QTextCursor::End);
    // A separator never takes the look of the page text before it.
    if (IsEmpty()) {
        cursor.setBlockFormat(QTextBlockFormat());
        cursor.setBlockCharFormat(QTextCharFormat());
    } else {
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    cursor.insertText(text, QTextCharFormat());
}

void PageAssembly::PrependLine(const QString& text) {
    QTextCursor cursor(&r1_);
    cursor.movePosition(QTextCursor::Start);
    // This is taken before the insert, which would make the document non-empty. On an empty
    // document no block break follows, so no empty trailing paragraph is left.
    const bool wasEmpty = IsEmpty();
    cursor.insertText(text, QTextCharFormat());
    if (!wasEmpty) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

void PageAssembly::AppendPage(std::string_view body) { editor::AppendRtf(r1_, body, !IsEmpty()); }

QString PageAssembly::SeparatorLine(int n) { return QString("---Record Number %1 begins---").arg(n); }

bool PageAssembly::ReadPageText(PageStore& store, const std::string& dataSet, int n, const AssemblyOptions& options,
                                std::string& text) {
    PageInfo info;
    // A failed read throws and ends the whole assembly. A page that cannot be opened only returns
    // false and is skipped.
    if (unsigned status = store.ReadPageBody(dataSet, n, info, text); status != kStatusOk)
        throw IoError(dataSet, "Page " + std::to_string(n) + " cannot be read (status " + std::to_string(status) + ")");
    if (!info.password.empty() && protect::IsSealedPage(info.password, text)) {
        std::optional<protect::SecretBytes> opened;
        if (options.openSealed) opened = options.openSealed(n, info.id, info.password, text);
        if (!opened) return false;
        text.assign(opened->View());  // no trailer byte: the sealed text is the rich text alone
        return true;
    }
    if (!info.password.empty()) {
        if (!options.unlock || !options.unlock(n, info.password)) return false;
        // The trailer byte is stripped below, after deciphering.
        text = Rc4Bytes(PageKey(info.password), text);
    }
    // The trailer byte that ends every stored body is not page text.
    if (!text.empty()) text.pop_back();
    return true;
}

void PageAssembly::AppendRange(PageStore& store, const std::string& dataSet, int from, int to,
                               const AssemblyOptions& options) {
    std::string text;
    for (int n = from; n <= to; ++n) {
        if (!ReadPageText(store, dataSet, n, options, text)) continue;
        // For example, from 3 to 7 at page 5 gives 2*100/4 = 50. A single-page range reports 0,
        // which avoids dividing by zero.
        if (options.progress) options.progress(to == from ? 0 : (n - from) * 100 / (to - from));
        if (options.marks) AppendLine(SeparatorLine(n));
        AppendPage(text);
        if (options.marks) AppendLine(QString());
    }
    protect::WipeString(text);
}

void PageAssembly::AppendQuery(PageStore& store, const std::string& dataSet, const std::vector<std::string>& lines,
                               const AssemblyOptions& options) {
    if (lines.empty()) throw IoError(dataSet, "The query holds no query text");
    AppendLine("Query: \"" + search::TextOfBytes(lines.front()) + "\"");
    AppendLine(QString());
    const std::vector<HeaderRecord> headers = store.ReadAllHeaders(dataSet);
    const PageIdTable pages(headers);
    const int count = static_cast<int>(lines.size());
    std::string text;
    for (int k = 1; k < count; ++k) {
        const int p = pages.Find(lines[k]);
        if (p < 0) continue;
        // The separator goes in before the page is read, so a page that ReadPageText declines
        // still leaves its separator.
        if (options.marks) AppendLine(SeparatorLine(p));
        if (!ReadPageText(store, dataSet, p, options, text)) continue;
        // With 5 lines, k = 4 gives 80.
        if (options.progress) options.progress(k * 100 / count);
        AppendPage(text);
        if (options.marks) AppendLine(QString());
        if (options.pendingEvents) options.pendingEvents();
    }
    protect::WipeString(text);
}

}  // namespace jb::transfer
