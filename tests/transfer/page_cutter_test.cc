/*
 * Checks how PageCutter splits a file's paragraphs into pages for import: plain text every 150
 * lines, with a long paragraph's wrapped lines counted against those 150, and a very long line cut
 * into pieces. In DOS mode a record instead ends at a line holding only a tilde. The Pages helper
 * opens a ParagraphSource for the bytes, calls NextPiece until it returns false and turns each
 * piece's RTF into plain text. Most tests compare that list of pages with known text. The random
 * tests compare it with test::LiteralImportCut, which works from the whole document read by a
 * second source.
 */
#include "transfer/page_cutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "richtext/richtext.h"
#include "transfer/import_bounds.h"
#include "transfer/literal_import_cut.h"
#include "workspace/scripted_dialogs.h"

namespace jb::transfer {
namespace {

class PageCutterTest : public ::testing::Test {
protected:
    // Sets up the application through test::EnsureApplication before any cutter is made, as the
    // PageAsStored test does by hand.
    PageCutterTest() { test::EnsureApplication(); }

    // The plain text of each page cut from `bytes` read as `kind`.
    static std::vector<std::string> Pages(const std::string& bytes, FileKind kind, bool dos = false) {
        std::unique_ptr<ParagraphSource> source = OpenImportSource(bytes, kind);
        // EXPECT rather than ASSERT, since gtest's ASSERT can only return from a void function; a
        // source that fails to open gives an empty list of pages instead.
        EXPECT_TRUE(source) << "the file reads as its kind";
        std::vector<std::string> pages;
        if (!source) return pages;
        // The cutter reads from the source as it goes, so the source must outlive the cutter.
        PageCutter cutter(*source, dos);
        std::string rtf;
        while (cutter.NextPiece(rtf)) pages.push_back(richtext::PlainTextOf(rtf));
        // Once NextPiece has returned false the cutter must report 100 percent, even for an empty
        // file.
        EXPECT_EQ(100, cutter.Percent());
        return pages;
    }
    static std::string NumberedLines(int from, int to) {
        std::string text;
        for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
        return text;
    }
};

TEST_F(PageCutterTest, PlainTextMakesPagesOf150Lines) {
    std::vector<std::string> pages = Pages(NumberedLines(1, 300), FileKind::kPlainText);
    ASSERT_EQ(2u, pages.size());
    // A page's plain text has no final newline, so one is added before comparing: 300 lines give
    // exactly two pages of 150.
    EXPECT_EQ(NumberedLines(1, 150), pages[0] + "\n");
    EXPECT_EQ(NumberedLines(151, 300), pages[1] + "\n");
    // One line more than two full pages makes a third page holding only that line.
    pages = Pages(NumberedLines(1, 301), FileKind::kPlainText);
    ASSERT_EQ(3u, pages.size());
    EXPECT_EQ("line 301", pages[2]);
    EXPECT_TRUE(Pages("", FileKind::kPlainText).empty()) << "an empty file makes no page";
    // A last line without a newline still makes its own page.
    EXPECT_EQ((std::vector<std::string>{"one line without end"}), Pages("one line without end", FileKind::kPlainText));
}

TEST_F(PageCutterTest, ALongParagraphCountsAsSeveralLines) {
    // A single paragraph of 300 words and a final "end", with no newline inside it, so it wraps to
    // many lines on the page.
    const std::string paragraph = [] {
        std::string p;
        for (int i = 0; i < 300; ++i) p += "word" + std::to_string(i) + " ";
        return p + "end";
    }();
    const std::vector<std::string> pages = Pages(paragraph + "\n" + NumberedLines(1, 200), FileKind::kPlainText);
    ASSERT_EQ(2u, pages.size());
    const std::string& first = pages[0];
    // Position 0 means the first page starts with the whole paragraph, uncut.
    EXPECT_EQ(0u, first.find(paragraph)) << "the paragraph is not cut: it is fewer than 150 lines";
    // The paragraph itself has no newline, so this counts only the short numbered lines that fit
    // after it on the first page.
    const std::size_t shortLines = static_cast<std::size_t>(std::count(first.begin(), first.end(), '\n'));
    EXPECT_LT(shortLines, 149u) << "its wrapped lines count against the page's 150";
    EXPECT_EQ(NumberedLines(1, 200), pages[0].substr(paragraph.size() + 1) + "\n" + pages[1] + "\n")
        << "nothing is lost or repeated at the cut";
}

TEST_F(PageCutterTest, AMegabyteLineIsCutWithoutLosingACharacter) {
    std::string line;
    // A fixed seed keeps the line the same on every run: runs of one repeated letter, 1 to 12
    // long, each followed by a space, with no newline anywhere, until it passes a million
    // characters.
    std::mt19937 random(7);
    while (line.size() < 1'000'000) line += std::string(1 + random() % 12, static_cast<char>('a' + random() % 26)) + " ";
    const std::vector<std::string> pages = Pages(line, FileKind::kPlainText);
    // A single line of about a megabyte must still be cut into more than 20 pages.
    ASSERT_GT(pages.size(), 20u);
    std::string joined;
    for (const std::string& p : pages) joined += p;
    // The pages are joined with no separator, so any newline or space added or dropped at a cut
    // makes this fail.
    EXPECT_EQ(line, joined);
}

// A long line goes into the layout piece by piece: the window never holds much more than its
// own fill, however long the line, and nothing of the line is lost.
TEST_F(PageCutterTest, ALongLineIsLaidOutPieceByPiece) {
    std::string line;
    std::mt19937 random(11);
    while (line.size() < 1'000'000) line += std::string(1 + random() % 12, static_cast<char>('a' + random() % 26)) + " ";
    std::unique_ptr<ParagraphSource> source = OpenImportSource(line, FileKind::kPlainText);
    ASSERT_TRUE(source);
    PageCutter cutter(*source, false);
    std::string rtf, joined;
    int most = 0;
    while (cutter.NextPiece(rtf)) {
        // Sampled after every piece, so the largest window seen during the walk is kept.
        most = std::max(most, cutter.WindowCharacters());
        joined += richtext::PlainTextOf(rtf);
    }
    // Against a line of about a million characters, the window stays under 200 KiB.
    EXPECT_LT(most, 200 * 1024);
    EXPECT_EQ(line, joined);
}

// Nesting deeper than the limit is laid out as the limit: the levels past it add nothing. (Lists
// are bounded alike, but their levels do not show in a page's rich text.)
TEST_F(PageCutterTest, NestingPastTheLimitIsFlattened) {
    struct Case {
        const char* name;
        FileKind kind;
        std::string level;
    };
    // Each case is the text that opens one more level of nesting in its kind of file.
    const Case cases[] = {
        {"HTML quotes", FileKind::kHtml, "<blockquote>x"},
        {"HTML blocks", FileKind::kHtml, "<div style=\"margin-left:4px\">x"},
        {"Markdown quotes", FileKind::kMarkdown, "> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The deepest indent of the file nested `depth` levels.
        const auto indent = [&](int depth) {
            std::string bytes;
            for (int i = 0; i < depth; ++i) bytes += c.level;
            std::unique_ptr<ParagraphSource> source = OpenImportSource(bytes + "end", c.kind);
            int deepest = 0;
            richtext::Paragraph paragraph;
            while (source && source->Next(paragraph)) deepest = std::max(deepest, paragraph.format.leftIndent);
            return deepest;
        };
        // Two levels must indent less than the limit does, so the limit is not reached too early.
        EXPECT_LT(indent(2), indent(kMaxImportNesting)) << "each level shows";
        // Ten levels past the limit and 400 past it must give the same deepest indent.
        EXPECT_EQ(indent(kMaxImportNesting + 10), indent(kMaxImportNesting + 400));
    }
}

TEST_F(PageCutterTest, DosRecordsEndAtTheirTildeLine) {
    // The last "~" line ends the second record with nothing after it, so no third page follows.
    std::string file = "first record\nsecond line\n~\nsecond record\n~ \nstill the second\n~\n";
    std::vector<std::string> pages = Pages(file, FileKind::kPlainText, true);
    EXPECT_EQ((std::vector<std::string>{"first record\nsecond line\n", "second record\n~ \nstill the second\n"}), pages)
        << "the tilde goes, its line stays; a tilde with a space after it ends nothing";
    pages = Pages(NumberedLines(1, 200) + "~\nnext\n~\n", FileKind::kPlainText, true);
    ASSERT_EQ(3u, pages.size());
    EXPECT_EQ(NumberedLines(1, 151), pages[0] + "\n") << "a record without a tilde in 150 lines is cut after 151";
    // No newline is added here: the emptied tilde line supplies the final one.
    EXPECT_EQ(NumberedLines(152, 200), pages[1]) << "the rest of the record, up to its tilde";
    EXPECT_EQ("next\n", pages[2]);
    // With no tilde line, the single page has no final newline.
    EXPECT_EQ((std::vector<std::string>{"no tilde at all"}), Pages("no tilde at all\n", FileKind::kPlainText, true));
}

TEST_F(PageCutterTest, EachTypeReadsAsItself) {
    const std::vector<std::string> rich =
        Pages("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b bold\\b0  plain\\par second}", FileKind::kRichText);
    EXPECT_EQ((std::vector<std::string>{"bold plain\nsecond"}), rich);
    // The raw RTF of the piece must keep the bold control word, not only the text.
    std::unique_ptr<ParagraphSource> source = OpenImportSource("{\\rtf1\\b bold\\b0  plain}", FileKind::kRichText);
    PageCutter cutter(*source, false);
    std::string rtf;
    ASSERT_TRUE(cutter.NextPiece(rtf));
    EXPECT_NE(std::string::npos, rtf.find("\\b bold")) << rtf;
    EXPECT_EQ((std::vector<std::string>{"Title\nsome text"}),
              Pages("<html><body><h1>Title</h1><p>some <b>text</b></p></body></html>", FileKind::kHtml));
    EXPECT_EQ((std::vector<std::string>{"Title\nsome text"}), Pages("# Title\n\nsome **text**\n", FileKind::kMarkdown));
    // The byte after "caf" is not valid UTF-8, so the text comes back as its Windows-1252 reading,
    // encoded as UTF-8.
    EXPECT_EQ((std::vector<std::string>{"caf\xC3\xA9"}), Pages("caf\xE9", FileKind::kPlainText))
        << "a file that is not UTF-8 reads as Windows-1252";
    using namespace std::string_literals;
    // The s suffix makes a std::string that keeps the embedded NUL; a char pointer would end the
    // text at the NUL.
    EXPECT_FALSE(OpenImportSource("binary\0data"s, FileKind::kPlainText));
    // Text without an RTF header is refused when read as rich text.
    EXPECT_FALSE(OpenImportSource("not rich text", FileKind::kRichText));
}

// The window of the cutter against the whole-document cut, on random files: paragraphs from
// empty to several thousand characters, tilde lines with and without a trailing space.
TEST_F(PageCutterTest, AgreesWithTheLiteralCutOnRandomFiles) {
    // A fixed seed makes every round repeatable; a failing round is named in the message below.
    std::mt19937 random(20261211);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        const int paragraphs = 1 + static_cast<int>(random() % 700);
        for (int p = 0; p < paragraphs; ++p) {
            // 0 gives a "~" line, 1 a "~ " line, 2 an empty paragraph, 3 up to 1999 words, and 4
            // to 19 up to 11 words each.
            const unsigned kind = random() % 20;
            if (kind == 0) {
                text += "~";
            } else if (kind == 1) {
                text += "~ ";
            } else if (kind > 2) {
                const int words = kind == 3 ? static_cast<int>(random() % 2000) : static_cast<int>(random() % 12);
                for (int w = 0; w < words; ++w) text += std::string(1 + random() % 10, static_cast<char>('a' + random() % 26)) + " ";
            }
            text += "\n";
        }
        for (bool dos : {false, true}) {
            std::unique_ptr<ParagraphSource> whole = OpenImportSource(text, FileKind::kPlainText);
            richtext::Document file;
            richtext::Paragraph paragraph;
            while (whole->Next(paragraph)) file.paragraphs.push_back(paragraph);
            const std::vector<std::string> expected = test::LiteralImportCut(file, dos);
            ASSERT_EQ(expected, Pages(text, FileKind::kPlainText, dos)) << "round " << round << (dos ? " DOS" : "");
        }
    }
}

// Rich text of every kind a paragraph's lines depend on: fonts and sizes, bold and italic,
// superscripts, letters beyond ASCII, tabs, indents and alignments, paragraphs near the width and
// far past it. The cutter finds most paragraphs' lines without laying the whole window out.
TEST_F(PageCutterTest, AgreesWithTheLiteralCutOnRandomRichText) {
    std::mt19937 random(20261212);
    // A whole number from 0 to n - 1.
    auto below = [&](unsigned n) { return static_cast<int>(random() % n); };
    static const char* const fonts[] = {"", "Arial", "Courier New", "Times New Roman", "DejaVu Sans"};
    // Words of very different widths, a tab, a lone tilde and letters beyond ASCII, so that line
    // breaks fall in many places.
    static const char* const words[] = {"walrus", "W", "iiii", "MMMMMM", "caf\xC3\xA9", "\xE2\x80\x94", "\t", "wax,",
                                        "kings", "\xE6\x97\xA5\xE6\x9C\xAC", "~", "ffi", "AV", "To"};
    for (int round = 0; round < 16; ++round) {
        richtext::Document doc;
        const int paragraphs = 1 + below(400);
        for (int p = 0; p < paragraphs; ++p) {
            richtext::Paragraph paragraph;
            // Shape 0 gives a left indent of 0 to 3980 in steps of 20, shape 1 a first indent from
            // -600 to 1380, shape 2 one of four alignments; the other seven shapes keep the
            // default format.
            const int shape = below(10);
            if (shape == 0) paragraph.format.leftIndent = 20 * below(200);
            if (shape == 1) paragraph.format.firstIndent = 20 * (below(100) - 30);
            if (shape == 2) paragraph.format.align = static_cast<richtext::Align>(below(4));
            // Zero to three runs, so some paragraphs are empty.
            const int runs = below(4);
            for (int r = 0; r < runs; ++r) {
                richtext::Run run;
                run.format.font = fonts[below(5)];
                // 12 to 50 half-points, that is 6 to 25 points.
                run.format.halfPoints = 12 + 2 * below(20);
                run.format.bold = below(3) == 0;
                run.format.italic = below(4) == 0;
                if (below(12) == 0) run.format.valign = richtext::VerticalAlign::kSuperscript;
                // Mostly lines of about the width, where one character more or less decides.
                const int count = below(8) == 0 ? below(300) : below(12);
                for (int w = 0; w < count; ++w) run.text += std::string(words[below(14)]) + (below(6) ? " " : "");
                // One run in ten is only a tilde, so that in DOS mode some paragraphs end a
                // record.
                if (below(10) == 0) run.text = "~";
                paragraph.runs.push_back(run);
            }
            doc.paragraphs.push_back(paragraph);
        }
        // The document goes through RTF and is read back by both sides, so the literal cut and the
        // cutter work from the same parsed paragraphs.
        const std::string rtf = richtext::WriteRtf(doc);
        for (bool dos : {false, true}) {
            std::unique_ptr<ParagraphSource> whole = OpenImportSource(rtf, FileKind::kRichText);
            ASSERT_TRUE(whole);
            richtext::Document file;
            richtext::Paragraph paragraph;
            while (whole->Next(paragraph)) file.paragraphs.push_back(paragraph);
            const std::vector<std::string> expected = test::LiteralImportCut(file, dos);
            ASSERT_EQ(expected, Pages(rtf, FileKind::kRichText, dos)) << "round " << round << (dos ? " DOS" : "");
        }
    }
}

// Paragraphs whose lines the cutter lays out in place, where the document's own layout makes a
// word wider than the line a line of its own, or breaks it anywhere: words of every width around
// the line's, alone, first, among short words and in a row, in plain and in bold text.
TEST_F(PageCutterTest, WordsWiderThanTheLineAreCutAsTheDocumentCutsThem) {
    // 400 letters M in one word, far past a line's width; the 100-letter word lies closer to it.
    const std::string wide(400, 'M');
    const std::string nearly(100, 'w');
    const std::string shortWords = [] {
        std::string words;
        for (int i = 0; i < 40; ++i) words += "oyster ";
        return words;
    }();
    const std::string paragraphs[] = {wide,
                                      wide + " " + shortWords,
                                      shortWords + wide + " " + shortWords,
                                      wide + wide + " " + wide + " x",
                                      nearly + " " + nearly + " " + nearly,
                                      shortWords + nearly + nearly + nearly + " " + shortWords};
    // Each kind of paragraph again and again, so that one line more or less in any of them moves
    // where the pages end.
    for (const std::string& paragraph : paragraphs) {
        for (bool bold : {false, true}) {
            richtext::Document doc;
            // Sixty copies, each followed by an empty paragraph.
            for (int copy = 0; copy < 60; ++copy) {
                richtext::Paragraph p;
                richtext::Run run;
                run.format.font = "Arial";
                run.format.halfPoints = 20;
                run.format.bold = bold;
                run.text = paragraph;
                p.runs.push_back(run);
                doc.paragraphs.push_back(p);
                doc.paragraphs.push_back(richtext::Paragraph{});
            }
            const std::string rtf = richtext::WriteRtf(doc);
            std::unique_ptr<ParagraphSource> whole = OpenImportSource(rtf, FileKind::kRichText);
            ASSERT_TRUE(whole);
            richtext::Document file;
            richtext::Paragraph read;
            while (whole->Next(read)) file.paragraphs.push_back(read);
            const std::vector<std::string> expected = test::LiteralImportCut(file, false);
            // More than one page, so that at least one cut is checked.
            EXPECT_GT(expected.size(), 1u);
            EXPECT_EQ(expected, Pages(rtf, FileKind::kRichText)) << paragraph.size() << " characters" << (bold ? ", bold" : "");
        }
    }
}

TEST(PageAsStored, IsWhatTheEditorStoresAndIndexes) {
    test::EnsureApplication();
    const StoredPage page = PageAsStored("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 two words\\par}");
    EXPECT_EQ("two words", page.plainText);
    EXPECT_EQ("two words", richtext::PlainTextOf(page.rtf));
    // Storing an already stored page's RTF again must give back the same RTF.
    EXPECT_EQ(page.rtf, PageAsStored(page.rtf).rtf) << "stable once stored";
}

}  // namespace
}  // namespace jb::transfer
