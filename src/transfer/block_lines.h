#pragma once
// The lines of one paragraph of a document as the document lays it out at a given width, found
// without laying out the rest of the document: the import cuts a file of a hundred thousand lines
// by lines, and laying out the whole window of the file again and again costs most of the import.
//
// A paragraph whose characters' advances, summed and given a quarter more for kerning, fall
// well inside the width is one line: no shaping is needed to know that. The document lays out
// each paragraph of its root frame by itself, so any other paragraph's lines can be found from
// that paragraph alone: one that spans the whole width (no margins, indents or tab positions) is
// laid out in place, through its own layout, with the steps the document takes; any other is
// laid out in a document of its own with the same width, default font and paragraph and
// character formats. Paragraphs of a list, or holding an image, or a document with frames
// (tables) are not measured here: the caller lays the whole document out.

#include <QFont>
#include <QString>
#include <QTextCharFormat>
#include <QTextBlock>
#include <QTextDocument>
#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

namespace jb::transfer {

class BlockLines {
public:
    BlockLines(int width, const QFont& defaultFont);

    // Whether the lines of `block` can be found here.
    static bool Measurable(const QTextBlock& block);
    // The start and length of each line of a measurable block, relative to the block.
    void LinesOf(const QTextBlock& block, std::vector<std::pair<int, int>>& lines);

private:
    // The advance of each printable ASCII character in a font, measured once per font.
    using Advances = std::array<qreal, 95>;
    const Advances& AdvancesOf(const QFont& font);
    // The advances of a character format's font. A paragraph's fragments mostly take turns
    // among a few formats, and making a font's key costs more than summing the advances of its
    // characters: the formats last asked about are remembered with their advances.
    const Advances& AdvancesFor(const QTextCharFormat& format);
    bool SurelyOneLine(const QTextBlock& block);
    // A paragraph without margins, indents or tab positions: its lines span the whole width.
    static bool FullWidth(const QTextBlockFormat& format);
    // The lines of such a paragraph, laid out in its own document as that document lays it out.
    void LayOutInPlace(const QTextBlock& block, std::vector<std::pair<int, int>>& lines);

    const int width_;
    const QFont defaultFont_;
    QTextDocument alone_;
    std::unordered_map<QString, Advances> advances_;  // by QFont::key()
    std::vector<std::pair<QTextCharFormat, const Advances*>> recent_;  // most recent first; into advances_
};

}  // namespace jb::transfer
