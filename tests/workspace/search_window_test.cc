// Searching in the main window: quick search and the search dialog opening a query, stepping
// through its pages and the occurrences of its terms, refine, Reject, saving the query, the
// recent searches, page/query/program links and the reminder query of start-up.

#include <QAction>
#include <QDate>
#include <QDateEdit>
#include <QCheckBox>
#include <QFileInfo>
#include <QShortcut>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>

#include "richtext/richtext.h"
#include "search/highlight_terms.h"
#include "search/list_form.h"
#include "search/search_form.h"
#include "store/index_file.h"
#include "workspace/main_form_fixture.h"

namespace jb::test {
namespace {

using workspace::TMainForm;

// Message texts the tests expect word for word through dialogs.Expect; kNoPages answers a quick
// search that matches nothing, shown in an information box.
const QString kNoPages = "No pages were found that match the query";
const QString kBadPageLink =
    "The page link you have clicked on is incorrect: after file://page/ you must only type the page number";
// A well-formed page link clicked while a query is open is refused with this text and the page on
// show stays; a malformed one still gets kBadPageLink, as the last two PageLinks rows show.
const QString kPageLinkInQuery =
    "You cannot follow page links whilst in query mode: to follow this link simply click on the \"Close query\" "
    "button, then click the link again";
const QString kNoSuchPage = "that page does not appear to be in the database";

// One page for WritePages: its plain text and its reminder day on the scale of kToday, where a
// fraction still counts for its day and 0 keeps the page out of the start-up reminder query.
struct PageSpec {
    std::string text;
    double reminder = 0;
};

// Fixture over MainFormTest that writes pages straight into the store and its index before
// Start(), then reads the window's state back through its widgets and public fields.
class SearchWindowTest : public MainFormTest {
protected:
    // Pages with their words in the index; page i has ID PageIdOf(i) and was created on 44000 + i.
    void WritePages(const std::vector<PageSpec>& pages) {
        // Starts from the index of DataSet() as it stands, adds each page's words under that
        // page's ID, and saves once after the loop, so searches started later find the words of
        // these texts.
        IndexList index;
        LoadIndex(index, DataSet());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const int n = static_cast<int>(i);
            // Pages are stored open (empty password), and the creation day 44000 + n makes a
            // higher page number newer, which is the order sort=date follows in the tests below.
            ASSERT_EQ(0u, store.WritePage(DataSet(), n, "", false, false, PageIdOf(n),
                                          richtext::RtfFromPlainText(pages[i].text), pages[i].reminder, 44000 + n));
            AddPageWords(index, DataSet(), PageIdOf(n), pages[i].text);
        }
        SaveIndex(index, DataSet());
    }

    // Fills the toolbar box and clicks Find, the same route a user takes, so query mode, the
    // recent searches file and any message all follow from the click.
    void QuickSearch(const QString& text) {
        form->EditSearchTerm->setText(text);
        form->FindToolbarButton->click();
    }

    std::vector<std::string> Query(std::string text, std::vector<int> pages) {
        std::vector<std::string> lines{std::move(text)};
        for (int p : pages) lines.push_back(PageIdOf(p));
        return lines;
    }

    // Compared below with the positions of terms in the page's plain text, e.g. 4 for "cat" in
    // "the cat sat".
    QString Selected() const { return form->EditBox->textCursor().selectedText(); }
    int SelectionStart() const { return form->EditBox->textCursor().selectionStart(); }
    QString Ticker() const { return QString::fromStdU16String(form->TickerState().Text()); }
    // data.rsc holds the recent searches, one per line ending in \r\n, newest first; it is not
    // created until a search finds something.
    std::string RecentFile() const { return ReadFileBytes(dir.File("data.rsc")); }
};

TEST_F(SearchWindowTest, AQuickSearchOpensAQueryOnItsFirstPage) {
    WritePages({{"a dog here"}, {"the cat sat"}, {"no animals"}, {"cat and cat"}});
    TMainForm& f = Start();
    EXPECT_FALSE(f.QueryMode());
    EXPECT_TRUE(f.QueryMenu->menuAction()->isVisible() == false);
    QuickSearch("Cat");
    ASSERT_TRUE(f.QueryMode());
    EXPECT_TRUE(f.QueryMenu->menuAction()->isVisible());
    EXPECT_TRUE(f.ToolBarQuery->isVisible());
    EXPECT_EQ(Query("cat ", {1, 3}), f.QueryList);
    EXPECT_EQ(1, f.QueryPos);
    EXPECT_EQ("1", f.EditRecNum->text());
    EXPECT_EQ(1, f.ws.pageNumber);
    EXPECT_EQ("cat", Selected());
    EXPECT_EQ(4, SelectionStart());
    // Worked: "cat" starts at 4 in "the cat sat", so 4 + 3 letters + 3 = 10.
    EXPECT_EQ(10, f.HighlightPos) << "one term: the next search starts 3 after the occurrence";
    // ButtonUp steps to the next line of the query and ButtonDown to the one before, so on the
    // first of two lines only Up is on.
    EXPECT_TRUE(f.ButtonUp->isEnabled());
    EXPECT_FALSE(f.ButtonDown->isEnabled());
    EXPECT_EQ(" 2 pages in query", Ticker());
    EXPECT_EQ("", f.PanelText(4));
    // The recent entry keeps the search in lower case and without the trailing space of the query
    // line.
    EXPECT_EQ("cat\r\n", RecentFile());
    EXPECT_FALSE(f.SearchForm->isVisible());
    // Each action of the Query menu is enabled while a query is open.
    for (QAction* a : f.QueryMenu->actions()) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

    // A second search puts its text first; the older ones follow in order.
    QuickSearch("dog");
    // Page 0 alone holds "dog": a one-page query.
    EXPECT_EQ(Query("dog ", {0}), f.QueryList);
    EXPECT_FALSE(f.ButtonUp->isEnabled()) << "one page: both step buttons off";
    EXPECT_FALSE(f.ButtonDown->isEnabled());
    EXPECT_EQ(" 1 pages in query", Ticker());
    QuickSearch("dog");
    // A repeated search is recorded again rather than moved: dog, cat, dog, with the newest on
    // top.
    EXPECT_EQ("dog\r\ncat\r\ndog\r\n", RecentFile());
    // Searches that find pages show no dialog at all.
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(SearchWindowTest, AQuickSearchOfOneCharacterOrNothingFoundChangesNothing) {
    WritePages({{"the cat sat"}});
    TMainForm& f = Start();
    // A single character is ignored without a message: no query, and no dialog expected.
    QuickSearch("c");
    EXPECT_FALSE(f.QueryMode());
    dialogs.Expect(kNoPages);
    QuickSearch("xyzzy");
    EXPECT_EQ("Jotterbase search", dialogs.shown.back().caption);
    EXPECT_EQ(ui::MessageIcon::kInformation, dialogs.shown.back().icon);
    EXPECT_FALSE(f.QueryMode());
    EXPECT_TRUE(f.QueryList.empty());
    // A search that found nothing adds no recent entry, and neither did the one-character one, so
    // data.rsc never came to be.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.File("data.rsc"))));
}

// Worked: "cat cat" selects 0 and sets HighlightPos 0 + 3 + 3 = 6; the second cat starts at 4,
// before 6, so Find next goes on to page 1's cat at 4.
TEST_F(SearchWindowTest, FindNextSkipsAnOccurrenceRightAfterTheLastAndMovesOn) {
    WritePages({{"cat cat"}, {"one cat"}});
    TMainForm& f = Start();
    QuickSearch("cat");
    ASSERT_EQ(Query("cat ", {0, 1}), f.QueryList);
    EXPECT_EQ(0, SelectionStart());
    EXPECT_EQ("cat", Selected());
    f.FindNextButton->click();  // the second "cat" starts before position 6: skipped
    EXPECT_EQ("1", f.EditRecNum->text());
    EXPECT_EQ(2, f.QueryPos);
    EXPECT_EQ("cat", Selected());
    EXPECT_EQ(4, SelectionStart());
    // A page reached by Find next starts its next search at 0, so the occurrence already selected
    // is found again by the following Find next.
    EXPECT_EQ(0, f.HighlightPos);
    f.FindNext1->trigger();  // the same occurrence again
    EXPECT_EQ(4, SelectionStart());
    EXPECT_EQ("cat", Selected());
    // Nothing lies after the selected cat and there is no later line in the query, so page and
    // QueryPos stay.
    f.FindNextButton->click();  // last page, nothing more: nothing changes
    EXPECT_EQ("1", f.EditRecNum->text());
    EXPECT_EQ(2, f.QueryPos);
}

// Find previous on the last page of a query, reached by Find next: the page shows its first
// occurrence, and the next search starts at the top of the page, so nothing lies before it there;
// the previous occurrence is the last one of the page before.
TEST_F(SearchWindowTest, FindPreviousOnTheLastPageGoesBackFromItsFirstOccurrence) {
    // Worked on these texts: "cat zero cat" holds cat at 0 and 9, "one cat two cat" at 4 and 12;
    // the pages are 12 and 15 characters long.
    WritePages({{"cat zero cat"}, {"one cat two cat"}});
    TMainForm& f = Start();
    QuickSearch("cat");
    f.FindNextButton->click();
    // From HighlightPos 6 the next start at or past it is 9.
    EXPECT_EQ(9, SelectionStart());
    f.FindNextButton->click();  // onto the last page
    ASSERT_EQ(2, f.QueryPos);
    EXPECT_EQ(4, SelectionStart());
    EXPECT_EQ(0, f.HighlightPos);
    f.FindPreviousButton->click();
    EXPECT_EQ(1, f.QueryPos);
    // 12 is the length of "cat zero cat", so searching backwards from the end finds the cat at 9
    // next.
    EXPECT_EQ(12, f.HighlightPos) << "the following search starts at the end of the page";
    f.FindPreviousButton->click();
    EXPECT_EQ(1, f.QueryPos);
    EXPECT_EQ("cat", Selected());
    EXPECT_EQ(9, SelectionStart());

    // Turning from Find next to Find previous, the search backwards starts just past the
    // occurrence selected last: it is selected again, then the one before it.
    f.ButtonUp->click();
    // ButtonUp shows page 1 with its first cat at 4; unlike a page reached by Find next, Find next
    // from here moves on to 12 at once.
    EXPECT_EQ(4, SelectionStart());
    f.FindNextButton->click();
    EXPECT_EQ(12, SelectionStart());
    f.FindPreviousButton->click();
    EXPECT_EQ(12, SelectionStart());
    f.FindPreviousButton->click();
    EXPECT_EQ(2, f.QueryPos);
    EXPECT_EQ(4, SelectionStart());
}

// One page with both words; the query text lists cat first, yet dog at 0 comes first in the page
// and is selected.
TEST_F(SearchWindowTest, TheEarliestOfSeveralTermsIsHighlightedFirst) {
    WritePages({{"dog cat"}});
    TMainForm& f = Start();
    QuickSearch("cat dog");
    ASSERT_TRUE(f.QueryMode());
    EXPECT_EQ("dog", Selected());
    EXPECT_EQ(0, SelectionStart());
    // Worked: 0 + 3 + 1 = 4, so the following Find next finds cat, which starts at exactly 4.
    EXPECT_EQ(4, f.HighlightPos) << "several terms: one after the occurrence";
    f.FindNextButton->click();
    EXPECT_EQ("cat", Selected());
    EXPECT_EQ(4, SelectionStart());
    f.FindPreviousButton->click();
    EXPECT_EQ("cat", Selected()) << "backwards from 8: the latest occurrence is cat again";
    f.FindPreviousButton->click();
    EXPECT_EQ("dog", Selected());
}

// Only pages 0 and 5 hold cat; sort=date orders them by creation day, 44005 before 44000, so page
// 5 is shown first.
TEST_F(SearchWindowTest, StepButtonsFollowTheQueryNotThePageNumbers) {
    WritePages({{"cat zero"}, {"one"}, {"two"}, {"three"}, {"four"}, {"cat five"}});
    TMainForm& f = Start();
    QuickSearch("cat sort=date");
    ASSERT_EQ(Query("cat  ", {5, 0}), f.QueryList) << "the sort keyword leaves its space";
    EXPECT_EQ("5", f.EditRecNum->text());
    EXPECT_TRUE(f.ButtonUp->isEnabled());
    EXPECT_FALSE(f.ButtonDown->isEnabled());
    struct Step {
        QToolButton* button;
        const char* page;
        int queryPos;
        bool up, down;
    };
    // Each button is clicked twice: the second click, past the end of the query, must change
    // nothing.
    const Step steps[] = {{f.ButtonUp, "0", 2, false, true},
                          {f.ButtonUp, "0", 2, false, true},
                          {f.ButtonDown, "5", 1, true, false},
                          {f.ButtonDown, "5", 1, true, false}};
    for (const Step& s : steps) {
        // The signal is emitted rather than click() called, since QAbstractButton::click() does
        // nothing on a disabled button; this way the handler's own bounds check is exercised.
        emit s.button->clicked(false);
        EXPECT_EQ(s.page, f.EditRecNum->text()) << s.page;
        EXPECT_EQ(s.queryPos, f.QueryPos);
        EXPECT_EQ(s.up, f.ButtonUp->isEnabled()) << s.page;
        EXPECT_EQ(s.down, f.ButtonDown->isEnabled()) << s.page;
        EXPECT_EQ("cat", Selected()) << "each page shows its first occurrence";
    }
}

// Pages 2 and 3 are created on 44002 and 44003, so date>= the short date of 44002 matches them in
// page order.
TEST_F(SearchWindowTest, ADateQueryStepsPagesWithoutSelectingText) {
    WritePages({{"alpha"}, {"beta"}, {"gamma"}, {"delta"}});
    TMainForm& f = Start();
    QuickSearch("date>=" + f.ShortDate(44002));
    ASSERT_TRUE(f.QueryMode());
    // A date query has no words to show: NoHighlight is set and DoHighlight reports false, so
    // stepping selects nothing.
    EXPECT_TRUE(f.NoHighlight);
    EXPECT_EQ("2", f.EditRecNum->text());
    EXPECT_EQ("", Selected());
    f.FindNextButton->click();
    EXPECT_EQ("3", f.EditRecNum->text());
    EXPECT_EQ("", Selected());
    f.FindPreviousButton->click();
    EXPECT_EQ("2", f.EditRecNum->text());
    EXPECT_FALSE(f.DoHighlight("gamma"));
    EXPECT_EQ("", Selected());

    f.CloseQueryButton->click();
    EXPECT_FALSE(f.QueryMode());
    EXPECT_FALSE(f.NoHighlight);
    EXPECT_TRUE(f.QueryList.empty());
    EXPECT_EQ(" ... Query Closed ...", Ticker());
    // Out of query mode both step buttons are on again.
    EXPECT_TRUE(f.ButtonUp->isEnabled());
    EXPECT_TRUE(f.ButtonDown->isEnabled());
    EXPECT_EQ("2", f.EditRecNum->text()) << "the page on show stays";
}

// Pages 0, 1 and 3 hold cat, and 1 and 3 hold dog; data.rsc is given two entries so the dialog's
// list of recent searches can be checked.
TEST_F(SearchWindowTest, TheSearchDialogSearchesAndRefines) {
    WritePages({{"cat only"}, {"cat and dog"}, {"dog only"}, {"dog with cat"}});
    WriteFileBytes(dir.File("data.rsc"), "zebra\r\napple\r\n");
    TMainForm& f = Start();
    f.FindButton->click();
    search::TSearchForm& s = *f.SearchForm;
    ASSERT_TRUE(s.isVisible());
    EXPECT_EQ("Quorvane Search", s.windowTitle());
    EXPECT_FALSE(s.isModal());
    EXPECT_EQ("Search for", s.Label1->text());
    // The dialog lists the recent searches sorted, while data.rsc has zebra before apple.
    EXPECT_EQ((QStringList{"apple", "zebra"}), s.Items()) << "the recent searches, sorted";
    EXPECT_EQ(QDate(2023, 3, 8), s.AfterDate->date());
    EXPECT_EQ(QDate(2023, 3, 22), s.BeforeDate->date());
    EXPECT_FALSE(s.AfterDateTick->isChecked());
    EXPECT_EQ(0, s.SortComboBox->currentIndex());
    EXPECT_EQ(0, s.DateComboBox->currentIndex());
    EXPECT_TRUE(f.SearchMessages);

    s.SearchTerm->setEditText("cat");
    s.Button1->click();
    ASSERT_EQ(Query("cat ", {0, 1, 3}), f.QueryList);
    EXPECT_FALSE(s.isVisible());
    // The file is rewritten with the new search first and the older entries after it in the
    // dialog's sorted order here, not zebra then apple.
    EXPECT_EQ("cat\r\napple\r\nzebra\r\n", RecentFile());

    f.RefineButton->click();
    ASSERT_TRUE(s.isVisible());
    EXPECT_EQ("Refine to", s.Label1->text());
    s.SearchTerm->setEditText("dog");
    s.Button1->click();
    // Refining appends the new text to the open query with a + in front, keeping only pages 1 and
    // 3 that hold both words, and shows the first of them.
    EXPECT_EQ(Query("cat +dog ", {1, 3}), f.QueryList);
    EXPECT_EQ("1", f.EditRecNum->text());
    EXPECT_EQ("dog", Selected()) << "the text as typed is highlighted";

    f.FindButton->click();
    EXPECT_EQ("Search for", s.Label1->text()) << "Adv. Find ends refining";
    s.Button2->click();
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(Query("cat +dog ", {1, 3}), f.QueryList) << "Cancel leaves the query";
}

// The search dialog binds F1 to a shortcut that asks the desktop for help context 30 of the
// program's help file.
TEST_F(SearchWindowTest, TheSearchDialogHelpIsContext30) {
    WritePages({{"cat"}});
    TMainForm& f = Start();
    f.FindButton->click();
    QShortcut* help = f.SearchForm->findChild<QShortcut*>();
    ASSERT_NE(nullptr, help);
    EXPECT_EQ(QKeySequence(Qt::Key_F1), help->key());
    emit help->activated();
    ASSERT_FALSE(desktop.calls.empty());
    EXPECT_EQ(QString("help %1 30").arg(f.HelpFile()), desktop.calls.back());
}

// Pages 0 to 2 hold cat; two clicks on ButtonUp reach the third line, page 2, before Reject.
TEST_F(SearchWindowTest, RejectShowsTheNeighbourOrClosesTheQuery) {
    WritePages({{"cat one"}, {"cat two"}, {"cat three"}, {"dog"}});
    TMainForm& f = Start();
    QuickSearch("cat");
    f.ButtonUp->click();
    f.ButtonUp->click();
    ASSERT_EQ(3, f.QueryPos);
    f.RejectButton->click();
    EXPECT_EQ(Query("cat ", {0, 1}), f.QueryList);
    // With the rejected last line gone, the neighbour shown is the line before it: page 1 at
    // QueryPos 2, now the last line, so ButtonUp is off.
    EXPECT_EQ(2, f.QueryPos);
    EXPECT_EQ("1", f.EditRecNum->text());
    EXPECT_EQ("cat two", EditorText());
    EXPECT_EQ(" 2 pages in query", f.PanelText(4));
    EXPECT_FALSE(f.ButtonUp->isEnabled());
    EXPECT_TRUE(f.ButtonDown->isEnabled());
    EXPECT_EQ(4, PageCount()) << "the page itself stays";

    QuickSearch("dog");
    ASSERT_EQ(Query("dog ", {3}), f.QueryList);
    // Rejecting the only page of a query leaves nothing to show, so the query closes.
    f.RejectCurrentpage1->trigger();
    EXPECT_FALSE(f.QueryMode());
    EXPECT_TRUE(f.QueryList.empty());
    EXPECT_EQ(" ... Query Closed ...", Ticker());
}

// The query's lines for a table of searches (repeats, sort orders, prefixes, dates), and every
// line of each shown in turn by the step buttons, with the count of pages and the saved file.
TEST_F(SearchWindowTest, EveryLineOfAQueryIsShownInItsOrder) {
    // Pages 0 and 3 hold both cat and dog, so the "cat dog" search lists each of them twice; page
    // counts include such repeats.
    WritePages({{"cat dog"}, {"dog"}, {"cat bird"}, {"bird cat dog"}, {"dog"}, {"fish"}});
    TMainForm& f = Start();
    const struct {
        const char* text;
        std::vector<int> pages;
    } cases[] = {
        {"cat dog", {0, 0, 1, 2, 3, 3, 4}},  // sorted by page: repeats stay next to each other
        {"cat dog sort=date", {4, 3, 3, 2, 1, 0, 0}},  // latest created first
        {"bi* or fish sort=date", {5, 3, 2}},
        {"date>=01/01/1900", {0, 1, 2, 3, 4, 5}},
        {"dog -cat", {1, 4}},
    };
    // For each search every page line is visited with ButtonUp; the last click finds no later
    // line, and the ticker then counts all page lines, e.g. 7 for "cat dog".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QuickSearch(c.text);
        ASSERT_TRUE(f.QueryMode());
        ASSERT_EQ(c.pages.size() + 1, f.QueryList.size());
        // The expected file starts with the query text and adds one page ID per line, each line
        // ending in \r\n.
        std::string saved = f.QueryList.front() + "\r\n";
        for (std::size_t line = 1; line <= c.pages.size(); ++line) {
            EXPECT_EQ(PageIdOf(c.pages[line - 1]), f.QueryList[line]) << "line " << line;
            EXPECT_EQ(static_cast<int>(line), f.QueryPos);
            EXPECT_EQ(QString::number(c.pages[line - 1]), f.EditRecNum->text()) << "line " << line;
            // Up is on before the last line and Down after the first, checked at every line.
            EXPECT_EQ(line < c.pages.size(), f.ButtonUp->isEnabled()) << "line " << line;
            EXPECT_EQ(line > 1, f.ButtonDown->isEnabled()) << "line " << line;
            saved += PageIdOf(c.pages[line - 1]) + "\r\n";
            f.ButtonUp->click();
        }
        EXPECT_EQ(QString(" %1 pages in query").arg(c.pages.size()), Ticker());
        dialogs.ExpectSaveFile(QString::fromStdString(dir.File("all.jqr")));
        f.SaveQueryButton->click();
        EXPECT_EQ(saved, ReadFileBytes(dir.File("all.jqr")));
    }
}

// Page 1 holds cat without dog, so "Cat AND Dog" keeps pages 0 and 2 and is stored as "cat +dog ".
TEST_F(SearchWindowTest, SavingAQueryWritesItsLines) {
    WritePages({{"cat and dog"}, {"cat"}, {"dog cat"}});
    TMainForm& f = Start();
    QuickSearch("Cat AND Dog");
    ASSERT_TRUE(f.QueryMode());
    // The name given has no suffix; the file written is mine.jqr, with the default suffix the
    // request carries.
    dialogs.ExpectSaveFile(QString::fromStdString(dir.File("mine")));
    f.SaveQueryButton->click();
    ASSERT_EQ(1u, dialogs.saveRequests.size());
    EXPECT_EQ("Save query to file:", dialogs.saveRequests[0].caption);
    EXPECT_EQ(QString::fromStdString(dir.Path()), dialogs.saveRequests[0].folder);
    EXPECT_EQ("jqr", dialogs.saveRequests[0].defaultSuffix);
    EXPECT_EQ("cat +dog \r\n" + PageIdOf(0) + "\r\n" + PageIdOf(2) + "\r\n", ReadFileBytes(dir.File("mine.jqr")));

    dialogs.ExpectSaveFile(QString());  // Cancel writes nothing
    f.SaveQuery1->trigger();
    // A path inside a folder that does not exist cannot be created: the message names the path and
    // the query stays open.
    dialogs.ExpectSaveFile(QString::fromStdString(dir.File("no/such/folder/q.jqr")));
    dialogs.Expect(QString("Cannot create file %1").arg(QString::fromStdString(dir.File("no/such/folder/q.jqr"))));
    f.SaveQueryButton->click();
    EXPECT_TRUE(f.QueryMode()) << "the query stays open";
}

// data.rsc is given zebra before apple to show this list keeps the file's order, unlike the search
// dialog.
TEST_F(SearchWindowTest, TheRecentSearchesListFillsTheQuickSearchBox) {
    WritePages({{"cat"}});
    WriteFileBytes(dir.File("data.rsc"), "zebra\r\napple\r\n");
    TMainForm& f = Start();
    f.ToolbarButton972->click();
    search::TListForm& l = *f.ListForm;
    ASSERT_TRUE(l.isVisible());
    EXPECT_EQ("Quorvane Recent Searches", l.windowTitle());
    ASSERT_EQ(2, l.List->count());
    EXPECT_EQ("zebra", l.List->item(0)->text()) << "the file's order";
    emit l.List->itemClicked(l.List->item(1));
    EXPECT_EQ("apple", f.EditSearchTerm->text());
    EXPECT_FALSE(l.isVisible());
    EXPECT_FALSE(f.QueryMode()) << "choosing does not search";
}

// Three pages, 0 to 2; each row clicks a link and checks the message and the page then on show,
// which stays 0 after every failure.
TEST_F(SearchWindowTest, PageLinks) {
    WritePages({{"cat zero"}, {"one"}, {"cat two"}});
    TMainForm& f = Start();
    const struct {
        const char* link;
        bool inQuery;
        const char* message;  // null: none
        const char* page;
    } rows[] = {
        {"file://page/2", false, nullptr, "2"},
        {"file://page/0", false, nullptr, "0"},
        {"file://page/12a", false, "bad", "0"},
        {"file://page/3", false, "none", "0"},
        {"see:file://page/1", false, "bad", "0"},
        {"file://page/1", true, "query", "0"},
        {"file://page/1x", true, "bad", "0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.link);
        // The query on cat opens on page 0, so the query rows also expect page 0.
        if (r.inQuery && !f.QueryMode()) QuickSearch("cat");
        // Maps the row's tag to the expected text; a null message means the link works without a
        // dialog.
        const QString message = r.message == nullptr               ? QString()
                                : std::string(r.message) == "bad"  ? kBadPageLink
                                : std::string(r.message) == "none" ? kNoSuchPage
                                                                   : kPageLinkInQuery;
        if (!message.isNull()) dialogs.Expect(message);
        f.EditBoxURLClick(r.link);
        EXPECT_EQ(r.page, f.EditRecNum->text());
        // Only a link to a missing page is an error; malformed links and links refused in query
        // mode are information.
        if (!message.isNull()) {
            EXPECT_EQ(message == kNoSuchPage ? ui::MessageIcon::kError : ui::MessageIcon::kInformation,
                      dialogs.shown.back().icon);
        }
    }
    // No page link, good or bad, reaches the desktop.
    EXPECT_TRUE(desktop.calls.empty());
}

TEST_F(SearchWindowTest, ClickingIntoTheTermBoxSelectsItsText) {
    WritePages({{"cat"}});
    TMainForm& f = Start();
    f.activateWindow();
    // Mouse clicks move keyboard focus only in the active window, so the test waits for it first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QLineEdit* box = f.EditSearchTerm;
    QTest::mouseClick(box, Qt::LeftButton);  // empty: nothing to select
    EXPECT_EQ("", box->selectedText());
    box->setText("cat and dog");
    f.EditBox->setFocus();
    // The editor holds focus first, so this click is the one that moves focus into the box and
    // selects all its text.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));  // the click that enters it
    EXPECT_EQ("cat and dog", box->selectedText());
    box->deselect();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));  // once in it
    EXPECT_EQ("cat and dog", box->selectedText());
}

TEST_F(SearchWindowTest, QueryProgramAndOtherLinks) {
    WritePages({{"cat and dog"}, {"cat"}, {"dog"}});
    TMainForm& f = Start();
    // A query link matching no page leaves query mode off.
    f.EditBoxURLClick("file://query/x");
    EXPECT_FALSE(f.QueryMode());
    f.EditBoxURLClick("file://query/cat+dog");
    ASSERT_TRUE(f.QueryMode());
    // The + stays in the query text as written; of the pages only 0 holds both words.
    EXPECT_EQ(Query("cat+dog ", {0}), f.QueryList);

    f.EditBoxURLClick("file://notepad.exe");
    // A file link that is neither a page nor a query link runs a program: the words are split on
    // spaces, and the quoted "my notes.txt" stays one argument.
    f.EditBoxURLClick("file://viewer --page \"my notes.txt\" -q");
    f.EditBoxURLClick("FILE://PAGE/3");
    f.EditBoxURLClick("http://example.com/a?b=c");
    EXPECT_EQ((std::vector<QString>{"program notepad.exe", "program viewer|--page|my notes.txt|-q",
                                     "url FILE://PAGE/3", "url http://example.com/a?b=c"}),
              desktop.calls);
}

// With the desktop unable to start a browser or a program, each link reports its own failure, the
// browser one with an error icon.
TEST_F(SearchWindowTest, ALinkThatNothingCanOpenSaysSo) {
    WritePages({{"cat"}});
    TMainForm& f = Start();
    desktop.browserStarts = false;
    desktop.programsStart = false;
    dialogs.Expect("No web browser could be started to open http://example.com/x. Copy the address into a "
                   "browser instead.");
    f.EditBoxURLClick("http://example.com/x");
    EXPECT_EQ(ui::MessageIcon::kError, dialogs.shown.back().icon);
    dialogs.Expect("The program viewer could not be started.");
    f.EditBoxURLClick("file://viewer notes.txt");
    EXPECT_TRUE(dialogs.Done());
}

// The page on show has unsaved typing; answering Yes stores "fat cat" before the link opens the
// dog query.
TEST_F(SearchWindowTest, AQueryLinkOffersToSaveAModifiedPage) {
    WritePages({{"cat"}, {"dog"}});
    WriteSettings("[Remind]\r\nOnNoDateAlready=2\r\n");
    TMainForm& f = Start();
    Type("fat ");
    dialogs.Expect("You have not saved the changes (updated) the current page. Do you wish to do so now?",
                   ui::kButtonYes);
    f.EditBoxURLClick("file://query/dog");
    EXPECT_EQ(ui::kUnsavedCaption, dialogs.shown.back().caption);
    EXPECT_EQ("fat cat", StoredText(0));
    EXPECT_EQ(Query("dog ", {1}), f.QueryList);
}

// Relative to kToday, pages 1 (the day before, with a fraction) and 3 (30 days back) are due and
// page 2 (5 days ahead) is not, so the start-up query holds 1 and 3.
TEST_F(SearchWindowTest, StartUpShowsTheFirstDueReminderQuietly) {
    WritePages({{"no reminder"}, {"due yesterday", kToday - 1 + 0.25}, {"due later", kToday + 5},
                {"due long ago", kToday - 30}});
    TMainForm& f = Start();
    ASSERT_TRUE(f.QueryMode());
    EXPECT_EQ((std::vector<std::string>{PageIdOf(1), PageIdOf(3)}), std::vector<std::string>(f.QueryList.begin() + 1, f.QueryList.end()));
    EXPECT_EQ("1", f.EditRecNum->text());
    EXPECT_EQ("due yesterday", EditorText());
    EXPECT_TRUE(f.NoHighlight);
    EXPECT_EQ("", f.EditSearchTerm->text());
    EXPECT_TRUE(f.SearchMessages);
    EXPECT_EQ(" ... REMINDER! Today's Pages to note are: 1, and 3 ...", Ticker())
        << "the reminder banner, no page count for the quiet query";
    EXPECT_TRUE(dialogs.shown.empty());
}

// A reminder 5 days ahead is not due, so no query opens at start.
TEST_F(SearchWindowTest, StartUpWithoutDueRemindersSaysNothing) {
    WritePages({{"no reminder"}, {"due later", kToday + 5}});
    TMainForm& f = Start();
    EXPECT_FALSE(f.QueryMode());
    EXPECT_TRUE(f.SearchMessages);
    EXPECT_TRUE(dialogs.shown.empty());
}

// The /find argument opens the search dialog at start without starting a search.
TEST_F(SearchWindowTest, FindOnTheCommandLineOpensTheSearchDialog) {
    WritePages({{"cat"}});
    TMainForm& f = Start({"/find"});
    EXPECT_TRUE(f.SearchForm->isVisible());
    EXPECT_FALSE(f.QueryMode());
}

// Each row gives a query text, the terms HighlightTerms returns and whether it reports a single
// term: signs, quotes and the trailing space are stripped, punctuation splits words, a quoted
// phrase stays one term, and star handling is given row by row.
TEST(HighlightTerms, SplitsAndStripsTheQueryText) {
    const struct {
        const char* text;
        QStringList terms;
        bool single;
    } rows[] = {
        {"cat ", {"cat"}, true},
        {"john's house", {"john", "house"}, false},
        {"cat +dog -\"big cat\" ", {"cat", "dog", "big cat"}, false},
        {"comp* ", {"comp"}, true},
        {"c*m*p ", {"cm*p"}, true},
        {"a*b c*d", {"ab", "cd"}, false},
        {"cat,dog?bird!fish", {"cat", "dog", "bird", "fish"}, false},
        {"don't stop", {}, false},
        {"", {}, false},
    };
    for (const auto& r : rows) {
        bool single = false;
        // single is set false before each call, so a true result comes from HighlightTerms itself.
        EXPECT_EQ(r.terms, search::HighlightTerms(r.text, &single)) << r.text;
        EXPECT_EQ(r.single, single) << r.text;
    }
}

// Each HighlightHit holds the start, the length and the position the next search starts at;
// matching ignores case ("Cat" at 0 is found), a forward search takes the earliest start at or
// after its position, a backward one the latest at or before it.
TEST(HighlightTerms, PositionArithmetic) {
    using search::HighlightHit;
    const QString text = "Cat dog cat";
    // Next start forward is start + length + 3 for one term: 0 + 3 + 3 = 6, and 8 + 3 + 3 = 14
    // below.
    EXPECT_EQ((HighlightHit{0, 3, 6}), search::HighlightForward(text, {"cat"}, true, 0));
    EXPECT_EQ((HighlightHit{8, 3, 14}), search::HighlightForward(text, {"cat"}, true, 6));
    // From 9 no cat starts later, the last one being at 8.
    EXPECT_EQ(std::nullopt, search::HighlightForward(text, {"cat"}, true, 9));
    EXPECT_EQ(std::nullopt, search::HighlightForward(text, {"cat"}, true, 14));
    // Next start backward for one term is start - 4: 8 - 4 = 4.
    EXPECT_EQ((HighlightHit{8, 3, 4}), search::HighlightBackward(text, {"cat"}, true, 40)) << "from beyond the end";
    // Several terms move on by 1: dog at 4 gives 4 + 3 + 1 = 8.
    EXPECT_EQ((HighlightHit{4, 3, 8}), search::HighlightForward(text, {"cat", "dog"}, false, 1));
    EXPECT_EQ((HighlightHit{8, 3, 4}), search::HighlightBackward(text, {"cat"}, true, 11));
    // From 7 the latest start is dog at 4, cat at 8 being past it; several terms go back by 1, so
    // 4 - 1 = 3.
    EXPECT_EQ((HighlightHit{4, 3, 3}), search::HighlightBackward(text, {"cat", "dog"}, false, 7));
    EXPECT_EQ(std::nullopt, search::HighlightBackward(text, {"cat"}, true, -1));
    // Equal positions: the last term in order gives the length.
    EXPECT_EQ((HighlightHit{0, 3, 4}), search::HighlightForward("catalog", {"catalog", "cat"}, false, 0));
    // With both terms at 0 the length follows the last term in the list: catalog gives 7 and next
    // start 0 + 7 + 1 = 8.
    EXPECT_EQ((HighlightHit{0, 7, 8}), search::HighlightForward("catalog", {"cat", "catalog"}, false, 0));
    // Backward with several terms, 0 - 1 gives -1, one before the start of the text.
    EXPECT_EQ((HighlightHit{0, 7, -1}), search::HighlightBackward("catalog", {"cat", "catalog"}, false, 5));
}

}  // namespace
}  // namespace jb::test
