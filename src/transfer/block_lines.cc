#include "transfer/block_lines.h"

#include <QTextCursor>
#include <QTextFragment>
#include <QTextLayout>
#include <QTextList>
#include <algorithm>

namespace jb::transfer {
namespace {

// What kerning and rounding may add to the sum of the characters' own advances, with room to
// spare: a paragraph within this fraction of the width is one line.
constexpr qreal kSureFraction = 0.8;
// How many formats AdvancesFor remembers.
constexpr std::size_t kRecentFormats = 8;

bool PlainSpacing(const QTextCharFormat& format) {
    return !format.hasProperty(QTextFormat::FontLetterSpacing) && !format.hasProperty(QTextFormat::FontWordSpacing) &&
           !format.hasProperty(QTextFormat::FontStretch) && !format.hasProperty(QTextFormat::FontCapitalization) &&
           !format.hasProperty(QTextFormat::FontLetterSpacingType);
}

}  // namespace

BlockLines::BlockLines(int width, const QFont& defaultFont) : width_(width), defaultFont_(defaultFont) {
    alone_.setUndoRedoEnabled(false);
    alone_.setDocumentMargin(0);
    alone_.setTextWidth(width);
    alone_.setDefaultFont(defaultFont);
}

bool BlockLines::Measurable(const QTextBlock& block) {
    if (block.textList()) return false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject) return false;
    }
    return true;
}

const BlockLines::Advances& BlockLines::AdvancesOf(const QFont& font) {
    const QString key = font.key();
    auto found = advances_.find(key);
    if (found != advances_.end()) return found->second;
    Advances advances{};
    for (int c = 0x20; c <= 0x7E; ++c) {
        // Laid out as the document lays out its text, on the same font engine.
        QTextLayout layout(QString(QChar(c)), font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        advances[static_cast<std::size_t>(c - 0x20)] = line.naturalTextWidth();
    }
    return advances_.emplace(key, advances).first->second;
}

const BlockLines::Advances& BlockLines::AdvancesFor(const QTextCharFormat& format) {
    for (std::size_t i = 0; i < recent_.size(); ++i) {
        if (recent_[i].first != format) continue;
        if (i > 0) std::rotate(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(i),
                               recent_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return *recent_.front().second;
    }
    const Advances* advances = &AdvancesOf(format.font().resolve(defaultFont_));
    if (recent_.size() == kRecentFormats) recent_.pop_back();
    recent_.emplace(recent_.begin(), format, advances);
    return *advances;
}

bool BlockLines::FullWidth(const QTextBlockFormat& format) {
    return format.leftMargin() == 0 && format.rightMargin() == 0 && format.indent() == 0 && format.textIndent() == 0 &&
           !format.hasProperty(QTextFormat::TabPositions);
}

bool BlockLines::SurelyOneLine(const QTextBlock& block) {
    if (!FullWidth(block.blockFormat())) return false;
    const qreal sure = width_ * kSureFraction;
    qreal width = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat charFormat = fragment.charFormat();
        if (!PlainSpacing(charFormat)) return false;
        const Advances& advances = AdvancesFor(charFormat);
        const QString text = fragment.text();
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            // Tabs, line separators and anything beyond ASCII are measured by the layout.
            if (u < 0x20 || u > 0x7E) return false;
            width += advances[static_cast<std::size_t>(u - 0x20)];
        }
        if (width > sure) return false;
    }
    return true;
}

void BlockLines::LayOutInPlace(const QTextBlock& block, std::vector<std::pair<int, int>>& lines) {
    // The steps of the document's own layout of a paragraph of its root frame, for one that
    // spans the whole width: the same text option, then line after line at the full width. A
    // line that a single word makes wider than that is laid out again, breaking anywhere when the
    // document's wrap mode allows it, at least as wide as the word; from then on the document
    // breaks at word boundaries only, and so does this.
    const QTextBlockFormat format = block.blockFormat();
    QTextOption option = block.document()->defaultTextOption();
    option.setTextDirection(block.textDirection());
    if (format.hasProperty(QTextFormat::BlockAlignment)) option.setAlignment(format.alignment());
    if (format.nonBreakableLines()) option.setWrapMode(QTextOption::ManualWrap);
    const bool mayBreakAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
    const qreal width = width_;
    QTextLayout* layout = block.layout();
    layout->setTextOption(option);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        if (line.naturalTextWidth() > width) {
            if (mayBreakAnywhere) {
                option.setWrapMode(QTextOption::WrapAnywhere);
                layout->setTextOption(option);
            }
            line.setLineWidth(std::max(line.naturalTextWidth(), width));
            if (mayBreakAnywhere) {
                option.setWrapMode(QTextOption::WordWrap);
                layout->setTextOption(option);
            }
        }
        lines.emplace_back(line.textStart(), line.textLength());
    }
    layout->endLayout();
}

void BlockLines::LinesOf(const QTextBlock& block, std::vector<std::pair<int, int>>& lines) {
    lines.clear();
    if (SurelyOneLine(block)) {
        lines.emplace_back(0, block.length() - 1);
        return;
    }
    if (FullWidth(block.blockFormat())) {
        LayOutInPlace(block, lines);
        if (lines.empty()) lines.emplace_back(0, block.length() - 1);
        return;
    }
    alone_.clear();
    QTextCursor cursor(&alone_);
    cursor.beginEditBlock();
    cursor.setBlockFormat(block.blockFormat());
    cursor.setBlockCharFormat(block.charFormat());
    for (auto it = block.begin(); !it.atEnd(); ++it) cursor.insertText(it.fragment().text(), it.fragment().charFormat());
    cursor.endEditBlock();
    alone_.size();  // lays the paragraph out
    const QTextLayout* layout = alone_.begin().layout();
    const int count = layout ? layout->lineCount() : 0;
    for (int i = 0; i < count; ++i) lines.emplace_back(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
    if (lines.empty()) lines.emplace_back(0, block.length() - 1);
}

}  // namespace jb::transfer
