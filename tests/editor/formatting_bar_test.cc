// The formatting toolbar follows the selection without changing the text, and its commands act
// on the selection or, with nothing selected, on the format new typing takes.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "editor/editor_app.h"
#include "editor/editor_front.h"

namespace jb::editor {
namespace {

// Each test gets a new window that owns, through Qt parenting, the editor, the toolbar and the
// EditorFront joining them. Destroying the window in the unique_ptr frees them all, so the raw
// pointers are never deleted on their own. The text the front reports for the status panel is kept
// in panel.
class FormattingBarTest : public ::testing::Test {
  protected:
    // Runs once before any test of the suite, because no widget can be made before the application
    // object exists.
    static void SetUpTestSuite() { testing::EnsureApplication(); }

    void SetUp() override {
        window = std::make_unique<QWidget>();
        editor = new QTextEdit(window.get());
        bar = new QToolBar(window.get());
        // The front is built after the editor and the bar it takes. The third argument is where a
        // ruler goes, as the ruler test passes one; here there is none. The callback stores each
        // panel text for CaretPositionAndClipboardControls to read.
        front = new EditorFront(editor, bar, nullptr, window.get(),
                                [this](const QString& t) { panel = t; });
        // Plain text here is the first installed family at 12 points, which the tests take as the
        // default when they expect "12" or families.front().
        editor->document()->setDefaultFont(QFont(QFontDatabase::families().front(), 12));
    }

    // Appends `text` in format `f`; returns the position of its first character.
    int Append(const QString& text, const QTextCharFormat& f = {}) {
        // Uses its own cursor, so the editor's caret and selection stay where they were while text
        // is added at the end.
        QTextCursor c(editor->document());
        c.movePosition(QTextCursor::End);
        const int at = c.position();
        c.insertText(text, f);
        return at;
    }

    // Setting a position without KeepAnchor drops any selection. The cursor is then handed back to
    // the editor, because moving a copy alone changes nothing the bar could see.
    void PutCaret(int position) {
        QTextCursor c = editor->textCursor();
        c.setPosition(position);
        editor->setTextCursor(c);
    }

    // The anchor goes at from and the caret at to. from greater than to makes a backward
    // selection, as the row {15, 2} of the caret test uses.
    void Select(int from, int to) {
        QTextCursor c = editor->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
    }

    // A cursor's charFormat is the format of the character before it, so reading at position + 1
    // gives the format of the character at position. For example, FormatAt(0) is the first
    // character's format.
    QTextCharFormat FormatAt(int position) {
        QTextCursor c(editor->document());
        c.setPosition(position + 1);
        return c.charFormat();
    }

    FormattingBar& Bar() { return front->Formatting(); }

    // Kept and set only in SetUp; each test starts from a new set.
    std::unique_ptr<QWidget> window;
    QTextEdit* editor = nullptr;
    QToolBar* bar = nullptr;
    EditorFront* front = nullptr;
    QString panel;
};

// The size list holds 14 entries from 6 to 80 and starts on the default 12. The name list holds
// one row per installed family, and left justify starts checked. Each control must also be
// reachable by its object name.
TEST_F(FormattingBarTest, ControlsStartAsDescribed) {
    EXPECT_EQ(Bar().FontSize->currentText(), "12");
    ASSERT_EQ(Bar().FontSize->count(), 14);
    EXPECT_EQ(Bar().FontSize->itemText(0), "6");
    EXPECT_EQ(Bar().FontSize->itemText(13), "80");
    EXPECT_EQ(Bar().FontName->count(), QFontDatabase::families().size());
    EXPECT_TRUE(Bar().AlignLeftButton->isChecked());
    EXPECT_EQ(Bar().AlignLeftButton->toolTip(), "Left Justify");
    for (const char* name :
         {"FontName", "FontSize", "FontColour", "BoldButton", "ItalicButton", "UnderlineButton",
          "AlignLeftButton", "AlignCenterButton", "AlignRightButton", "SpeedButton7"})
        EXPECT_NE(bar->findChild<QWidget*>(name), nullptr) << name;
}

// Each row: a character format, and the three buttons the caret inside it puts down.
struct StyleCase {
    // set changes an empty format into the one the row describes; the three flags are the buttons
    // expected to be checked inside it.
    const char* name;
    std::function<void(QTextCharFormat&)> set;
    bool bold, italic, underline;
};

// Moving the caret between words of different formats must set the buttons and nothing else. The
// undo count and the Synchronising flag show that the text was not edited and that no
// synchronisation was left running.
TEST_F(FormattingBarTest, ButtonsFollowTheCharacterFormatAtTheCaret) {
    // Only a single underline counts: the dotted row expects the underline button up.
    const StyleCase cases[] = {
        {"plain", [](QTextCharFormat&) {}, false, false, false},
        {"bold", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); }, true, false, false},
        {"italic", [](QTextCharFormat& f) { f.setFontItalic(true); }, false, true, false},
        {"single underline",
         [](QTextCharFormat& f) { f.setUnderlineStyle(QTextCharFormat::SingleUnderline); }, false,
         false, true},
        {"dotted underline",
         [](QTextCharFormat& f) { f.setUnderlineStyle(QTextCharFormat::DotLine); }, false, false,
         false},
        {"all three",
         [](QTextCharFormat& f) {
             f.setFontWeight(QFont::Bold);
             f.setFontItalic(true);
             f.setFontUnderline(true);
         },
         true, true, true},
    };
    // Each word is followed by a plain space, so every word keeps its own format and starts[i] is
    // its first letter.
    std::vector<int> starts;
    for (const StyleCase& c : cases) {
        QTextCharFormat f;
        c.set(f);
        starts.push_back(Append("word", f));
        Append(" ");
    }
    // Taken after the text is built, so any undo step made by following the caret would raise it.
    const int steps = editor->document()->availableUndoSteps();
    // Visit in both orders, so that every row is reached from a different format.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            // The second round walks backwards. With six rows, k = 0 gives i = 5, so each row is
            // also reached from the row after it.
            const std::size_t i = round == 0 ? k : std::size(cases) - 1 - k;
            // Two letters in, the character before the caret is inside the word, not the space
            // before it.
            PutCaret(starts[i] + 2);
            EXPECT_EQ(Bar().BoldButton->isChecked(), cases[i].bold) << cases[i].name;
            EXPECT_EQ(Bar().ItalicButton->isChecked(), cases[i].italic) << cases[i].name;
            EXPECT_EQ(Bar().UnderlineButton->isChecked(), cases[i].underline) << cases[i].name;
        }
    }
    EXPECT_EQ(editor->document()->availableUndoSteps(), steps);
    EXPECT_FALSE(Bar().Synchronising());
}

TEST_F(FormattingBarTest, ListsFollowFontSizeAndColourWithoutChangingTheText) {
    const QStringList families = QFontDatabase::families();
    ASSERT_GE(families.size(), 2);
    const QString other = families.back();
    QTextCharFormat fancy;
    // Lowercased to show the name list finds the family whatever its case.
    fancy.setFontFamilies(QStringList{other.toLower()});  // names match whatever their case
    fancy.setFontPointSize(18);
    fancy.setForeground(QColor(Qt::red));
    const int plainAt = Append("plain ");
    const int fancyAt = Append("fancy", fancy);
    QTextCharFormat odd;
    odd.setForeground(QColor(0x12, 0x34, 0x56));
    const int oddAt = Append(" odd", odd);
    // Cleared here so the isModified check at the end catches any edit the synchronisation makes.
    editor->document()->setModified(false);

    PutCaret(fancyAt + 2);
    EXPECT_EQ(Bar().FontName->currentText(), other);
    EXPECT_EQ(Bar().FontSize->currentText(), "18");
    EXPECT_EQ(Bar().FontColour->currentText(), "Red");

    PutCaret(plainAt + 2);
    EXPECT_EQ(Bar().FontName->currentText(), families.front());
    EXPECT_EQ(Bar().FontSize->currentText(), "12");
    // Text with no colour of its own shows as the palette's text colour.
    EXPECT_EQ(Bar().FontColour->currentData().value<QColor>(),
              editor->palette().color(QPalette::Text));

    PutCaret(oddAt + 3);
    EXPECT_EQ(Bar().FontColour->currentData().value<QColor>(), QColor(0x12, 0x34, 0x56));

    // A selection across all three shows the first character's format and changes none.
    Select(plainAt + 1, oddAt + 3);
    EXPECT_EQ(Bar().FontName->currentText(), families.front());
    // Compared in upper case because the stored family was lowercased.
    EXPECT_EQ(FamilyOf(*editor, FormatAt(fancyAt)).toUpper(), other.toUpper());
    EXPECT_EQ(ColourOf(*editor, FormatAt(oddAt + 1)), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(ColourOf(*editor, FormatAt(fancyAt)), QColor(Qt::red));

    // The synchronisation changed the lists but none of it reached the text.
    EXPECT_FALSE(editor->document()->isModified());
    EXPECT_EQ(ColourOf(*editor, FormatAt(plainAt)), editor->palette().color(QPalette::Text));
    EXPECT_EQ(FormatAt(fancyAt).fontPointSize(), 18);
}

TEST_F(FormattingBarTest, AlignmentButtonsFollowTheParagraph) {
    // Paragraph alignments and the button each puts down; justified leaves them as they were.
    const struct {
        Qt::Alignment align;
        // A pointer to the FormattingBar member expected to be checked, applied to Bar() below.
        QToolButton* FormattingBar::*button;
    } rows[] = {{Qt::AlignHCenter, &FormattingBar::AlignCenterButton},
                {Qt::AlignRight, &FormattingBar::AlignRightButton},
                {Qt::AlignJustify, &FormattingBar::AlignRightButton},
                {Qt::AlignLeft, &FormattingBar::AlignLeftButton},
                {Qt::AlignJustify, &FormattingBar::AlignLeftButton}};
    QTextCursor c(editor->document());
    std::vector<int> at;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // The document already has one block, so a new one is added only from the second row,
        // giving five blocks for five rows.
        if (i > 0) c.insertBlock();
        QTextBlockFormat f;
        f.setAlignment(rows[i].align);
        c.setBlockFormat(f);
        at.push_back(c.position());
        c.insertText("text");
    }
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // One character in, so the caret is inside the block and not on its boundary.
        PutCaret(at[i] + 1);
        EXPECT_TRUE((Bar().*rows[i].button)->isChecked()) << i;
    }
}

TEST_F(FormattingBarTest, AlignmentButtonsSetTheSelectedParagraphs) {
    Append("one");
    QTextCursor c(editor->document());
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    c.insertText("two");
    c.insertBlock();
    c.insertText("three");
    // "one" takes positions 0 to 2 and the separator 3, so 1 to 5 reaches into "two" and stops
    // short of "three".
    Select(1, 5);  // "one" and "two"
    Bar().AlignRightButton->click();
    const QTextBlock first = editor->document()->begin();
    EXPECT_EQ(AlignmentOf(first.blockFormat().alignment()), Alignment::kRight);
    EXPECT_EQ(AlignmentOf(first.next().blockFormat().alignment()), Alignment::kRight);
    EXPECT_EQ(AlignmentOf(first.next().next().blockFormat().alignment()), Alignment::kLeft);
    // SpeedButton7 is expected to justify, as the next check shows.
    Bar().SpeedButton7->click();
    EXPECT_EQ(AlignmentOf(first.blockFormat().alignment()), Alignment::kJustify);
    // The selection still covers both paragraphs, so the second one is centred too.
    Bar().AlignCenterButton->click();
    EXPECT_EQ(AlignmentOf(first.next().blockFormat().alignment()), Alignment::kCentre);
}

TEST_F(FormattingBarTest, BoldWithASelectionChangesOnlyTheSelection) {
    Append("abcdef");
    Select(1, 3);
    // Select(1, 3) covers characters 1 and 2 only. Weights from DemiBold up count as bold.
    Bar().BoldButton->click();
    EXPECT_TRUE(Bar().BoldButton->isChecked());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(FormatAt(i).fontWeight() >= QFont::DemiBold, i == 1 || i == 2) << i;
    Select(0, 6);  // mixed: the first character decides, and it is not bold
    EXPECT_FALSE(Bar().BoldButton->isChecked());
}

TEST_F(FormattingBarTest, BoldWithoutASelectionIsTakenByNewTyping) {
    Append("abc");
    PutCaret(3);
    // With no selection the click must leave the text as it is and change only the format of later
    // typing.
    Bar().BoldButton->click();
    // Typing goes through the editor's cursor, so it takes the format the click set. "XY" lands at
    // positions 3 and 4.
    editor->textCursor().insertText("XY");
    EXPECT_EQ(editor->toPlainText(), "abcXY");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(FormatAt(i).fontWeight() >= QFont::DemiBold, i >= 3) << i;
    Bar().ItalicButton->click();
    Bar().UnderlineButton->click();
    editor->textCursor().insertText("Z");
    EXPECT_TRUE(FormatAt(5).fontItalic());
    EXPECT_EQ(FormatAt(5).underlineStyle(), QTextCharFormat::SingleUnderline);
    // Position 4 is "Y", typed before italic was clicked, so it keeps the earlier format.
    EXPECT_FALSE(FormatAt(4).fontItalic());
}

TEST_F(FormattingBarTest, FontSizeTypedOrChosenSetsTheSelection) {
    Append("abcdef");
    Select(0, 2);
    // The edit text is set and textActivated is emitted by hand, as if the user had picked or
    // entered it.
    Bar().FontSize->lineEdit()->setText("22");
    emit Bar().FontSize->textActivated("22");
    EXPECT_EQ(FormatAt(0).fontPointSize(), 22);
    EXPECT_EQ(FormatAt(1).fontPointSize(), 22);
    EXPECT_NE(FormatAt(2).fontPointSize(), 22);
}

// "1x" is not an integer, so the front signals a ConversionError with that message. The selection
// keeps the default 12 points, resolved by PointSizeOf, and never takes size 1.
TEST_F(FormattingBarTest, FontSizeThatIsNotAnIntegerIsAConversionError) {
    Append("abcdef");
    Select(0, 2);
    QStringList errors;
    QObject::connect(front, &EditorFront::ConversionError, [&](const QString& m) { errors << m; });
    Bar().FontSize->lineEdit()->setText("1x");
    emit Bar().FontSize->textActivated("1x");
    EXPECT_EQ(errors, QStringList{"'1x' is not a valid integer value"});
    EXPECT_NE(FormatAt(0).fontPointSize(), 1);
    EXPECT_EQ(PointSizeOf(*editor, FormatAt(0)), 12);
}

// Each row: what is typed into the size box before Enter, the size the selection then has and
// the conversion error shown.
TEST_F(FormattingBarTest, FontSizeTypedIntoTheBoxSetsTheSelection) {
    // A failing entry keeps the size from the row before: "abc" and "9.5" leave 22. "1" is
    // accepted though the list starts at 6.
    const struct {
        const char* typed;
        int points;
        const char* error;
    } rows[] = {{"15", 15, nullptr},
                {"1", 1, nullptr},
                {"22", 22, nullptr},
                {"abc", 22, "'abc' is not a valid integer value"},
                {"9.5", 22, "'9.5' is not a valid integer value"},
                {"13", 13, nullptr}};
    Append("Hello world");
    QStringList errors;
    QObject::connect(front, &EditorFront::ConversionError, [&](const QString& m) { errors << m; });
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        errors.clear();
        // Selected again each time, since typing into the box may move focus or the selection.
        Select(0, 5);
        // Into the box, over what it shows, as a user does it.
        QTest::keyClick(Bar().FontSize, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Bar().FontSize, r.typed);
        QTest::keyClick(Bar().FontSize, Qt::Key_Return);
        const QStringList expected = r.error ? QStringList{r.error} : QStringList{};
        EXPECT_EQ(expected, errors);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(PointSizeOf(*editor, FormatAt(i)), r.points) << i;
        // Position 6 is the "w" of "world", outside the selection, which must stay at the default
        // size.
        EXPECT_EQ(PointSizeOf(*editor, FormatAt(6)), 12) << "outside the selection";
    }
}

// The selection mixes 10 and 14 points and the box shows only the first. Focus passing through the
// box must not apply 10 to the whole selection.
TEST_F(FormattingBarTest, PassingThroughTheSizeBoxChangesNoSize) {
    QTextCharFormat small, large;
    small.setFontPointSize(10);
    large.setFontPointSize(14);
    Append("Hello", small);
    Append(" world", large);
    window->show();
    window->activateWindow();
    // Focus changes only take effect in an active window, so the test stops here if it cannot get
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Select(0, 11);
    ASSERT_EQ("10", Bar().FontSize->currentText()) << "the box shows the selection's first size";
    // Into the box and out again, typing nothing.
    Bar().FontSize->setFocus(Qt::TabFocusReason);
    editor->setFocus(Qt::MouseFocusReason);
    // Delivers the focus events, so any size the focus-out would apply is applied before the
    // checks.
    QApplication::processEvents();
    EXPECT_EQ(10, PointSizeOf(*editor, FormatAt(0)));
    EXPECT_EQ(14, PointSizeOf(*editor, FormatAt(7))) << "the rest of the selection keeps its size";
}

TEST_F(FormattingBarTest, FontNameAndColourChosenSetTheSelection) {
    Append("abcdef");
    // Characters 2 and 3 are selected; position 4 is outside and must keep its colour.
    Select(2, 4);
    const int last = Bar().FontName->count() - 1;
    Bar().FontName->setCurrentIndex(last);
    Bar().FontColour->setCurrentIndex(Bar().FontColour->findText("Blue"));
    EXPECT_EQ(FamilyOf(*editor, FormatAt(2)), Bar().FontName->itemText(last));
    EXPECT_EQ(ColourOf(*editor, FormatAt(3)), QColor(Qt::blue));
    EXPECT_NE(ColourOf(*editor, FormatAt(4)), QColor(Qt::blue));
}

// A family that is not installed (the default Arial on a Debian desktop) shows in the list as the
// family drawn in its place, and the text keeps the family it names.
TEST_F(FormattingBarTest, AFamilyNotInstalledShowsAsItsSubstitute) {
    const QString missing = "Quorvane Missing Sans";
    // The test means nothing if the family happens to be installed.
    ASSERT_FALSE(QFontDatabase::hasFamily(missing));
    QTextCharFormat f;
    f.setFontFamilies(QStringList{missing});
    Append("abc", f);
    Select(1, 2);
    const QString shown = Bar().FontName->currentText();
    EXPECT_FALSE(shown.isEmpty());
    // QFontInfo gives the family actually drawn for the missing name, which is the row the list
    // should show.
    EXPECT_EQ(QFontInfo(QFont(missing)).family(), shown);
    EXPECT_EQ(missing, FamilyOf(*editor, FormatAt(1))) << "the text keeps its family";
    const QString installed = Bar().FontName->itemText(0);
    EXPECT_EQ(installed, InstalledFamily(installed));
}

// The row a family shows in is worked out once and then remembered: going back and forth
// between texts of several families, installed or not, in any letter case, shows each in the row
// the list itself gives it, or that of its substitute.
TEST_F(FormattingBarTest, EachFamilyShowsInItsOwnRowEveryTime) {
    const QStringList families = QFontDatabase::families();
    ASSERT_GE(families.size(), 2);
    // The first family in upper case checks case-insensitive matching, and the two missing names
    // check substitutes.
    const QString names[] = {families.front(), "Quorvane Missing Sans", families.back(), families.front().toUpper(),
                             "Quorvane Other Missing"};
    QList<int> starts;
    for (const QString& name : names) {
        QTextCharFormat f;
        f.setFontFamilies(QStringList{name});
        // The trailing space keeps each family's text apart, so selecting one character reads only
        // that family.
        starts.append(Append(name + " ", f));
    }
    // The second pass reads rows the first pass worked out and remembered, so a wrong remembered
    // row would show here.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < starts.size(); ++i) {
            Select(starts[i], starts[i] + 1);
            // MatchFixedString ignores case. A name not in the list falls back to its substitute's
            // row.
            int expected = Bar().FontName->findText(names[i], Qt::MatchFixedString);
            if (expected < 0) expected = Bar().FontName->findText(QFontInfo(QFont(names[i])).family(), Qt::MatchFixedString);
            EXPECT_EQ(Bar().FontName->currentIndex(), expected) << names[i].toStdString() << ", pass " << pass;
        }
    }
}

// Fonts added or removed while the program runs: the list is made again from the installed
// families, and no row remembered from the old list is shown.
TEST(FormattingBarFonts, ChangedFontsAreListedAgain) {
    // No fixture here: the bar is built directly, so SyncWithSelection is called by hand below.
    testing::EnsureApplication();
    const QStringList families = QFontDatabase::families();
    ASSERT_GE(families.size(), 2);
    QWidget window;
    auto* page = new QTextEdit(&window);
    FormattingBar bar(page, new QToolBar(&window));
    {
        // A list from before the change, with a row the fonts no longer have.
        const QSignalBlocker quiet(bar.FontName);
        // Blocked so inserting the stale row sends no signal the bar could react to. The blocker
        // lifts at the closing brace.
        bar.FontName->insertItem(0, "Quorvane Gone Sans");
    }
    QTextCharFormat last;
    last.setFontFamilies(QStringList{families.back()});
    QTextCursor c(page->document());
    c.insertText("abc", last);
    c.setPosition(1);
    page->setTextCursor(c);
    bar.SyncWithSelection();
    ASSERT_EQ(bar.FontName->currentText(), families.back());
    // Emitted by hand as if the installed fonts had changed.
    emit qGuiApp->fontDatabaseChanged();
    // One row per installed family means the stale row is gone.
    EXPECT_EQ(bar.FontName->count(), families.size());
    EXPECT_EQ(bar.FontName->currentText(), families.back());
    EXPECT_EQ(FamilyOf(*page, page->currentCharFormat()), families.back()) << "the text keeps its family";
}

// Each row: the selection, the panel text, and whether Copy and Cut are enabled.
TEST_F(FormattingBarTest, CaretPositionAndClipboardControls) {
    QToolButton copy, cut;
    front->Caret().SetClipboardControls({&copy, &cut});
    Append("first line");
    QTextCursor c(editor->document());
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    c.insertText("second");
    const struct {
        int from, to;
        const char* text;
        bool enabled;
    } rows[] = {{0, 0, "Ln:   1  Col:   1", false},   {4, 4, "Ln:   1  Col:   5", false},
                {13, 13, "Ln:   2  Col:   3", false}, {13, 15, "Ln:   2  Col:   3", true},
                {15, 2, "Ln:   1  Col:   3", true},   {17, 17, "Ln:   2  Col:   7", false}};
    for (const auto& r : rows) {
        Select(r.from, r.to);
        EXPECT_EQ(panel, r.text) << r.from << "," << r.to;
        EXPECT_EQ(copy.isEnabled(), r.enabled) << r.from << "," << r.to;
        EXPECT_EQ(cut.isEnabled(), r.enabled) << r.from << "," << r.to;
    }
}

TEST_F(FormattingBarTest, WrappedLinesCountAsLines) {
    // Narrow enough that forty words must wrap onto at least three lines, which the ASSERT checks.
    window->resize(220, 300);
    editor->resize(200, 300);
    window->show();
    Append(QString("word ").repeated(40));
    editor->document()->adjustSize();
    QApplication::processEvents();
    const QTextLayout* layout = editor->document()->begin().layout();
    ASSERT_GE(layout->lineCount(), 3);
    // The first character of the third line as laid out, not of the third paragraph.
    const int third = layout->lineAt(2).textStart();
    PutCaret(third + 1);
    EXPECT_EQ(panel, "Ln:   3  Col:   2");
    EXPECT_EQ(LineColumnAt(*editor->document(), third), (LineColumn{2, 0}));
}

TEST_F(FormattingBarTest, TheRulerFollowsTheCaretThroughTheFront) {
    Ruler ruler;
    ruler.resize(629, Ruler::kHeight);
    // A second front on the same editor and bar, this one given the ruler, which must follow the
    // caret.
    EditorFront withRuler(editor, bar, &ruler, window.get(), {});
    Append("plain");
    QTextCursor c(editor->document());
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    QTextBlockFormat indented;
    SetIndents(indented, ParaIndents{3, 0, 0});
    c.setBlockFormat(indented);
    c.insertText("indented");
    PutCaret(editor->document()->lastBlock().position() + 2);
    // The indented paragraph moves the first two markers from 2 to 6; the third stays at 615 in
    // both.
    EXPECT_EQ(ruler.Markers(), (RulerMarkers{6, 6, 615}));
    PutCaret(1);
    EXPECT_EQ(ruler.Markers(), (RulerMarkers{2, 2, 615}));
}

// Takes a zero-based line and column, adds one to each and pads them to three places. 1234 has
// four digits and simply widens.
TEST(CaretPositionText, PadsToThreePlaces) {
    EXPECT_EQ(CaretPositionText({0, 0}), "Ln:   1  Col:   1");
    EXPECT_EQ(CaretPositionText({41, 122}), "Ln:  42  Col: 123");
    EXPECT_EQ(CaretPositionText({1233, 0}), "Ln: 1234  Col:   1");
}

}  // namespace
}  // namespace jb::editor
