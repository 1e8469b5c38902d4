// Start-up and close of the main window.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "datasets/rename_data_set.h"
#include "remind/qt_dates.h"
#include "store/index_file.h"
#include "support/faulty_file_system.h"
#include "workspace/main_form_fixture.h"

namespace jb::test {
namespace {

using workspace::TMainForm;

// With no data set and no settings file, start-up creates no file, shows an empty page 0 with both
// step buttons and Update disabled, dates the workspace today with the reminder date a week ahead,
// and uses the window's built-in position and size.
TEST_F(MainFormTest, FirstStartInAnEmptyProgramFolderShowsAnEmptyPageZero) {
    TMainForm& f = Start();
    EXPECT_EQ(QStringList{}, QDir(QString::fromStdString(dir.Path())).entryList(QDir::Files)) << "nothing created";
    EXPECT_EQ("Quorvane Jotterbase - data.jb (0 pages)", f.windowTitle());
    EXPECT_EQ("", EditorText());
    EXPECT_EQ("0", f.EditRecNum->text());
    EXPECT_FALSE(f.ButtonUp->isEnabled());
    EXPECT_FALSE(f.ButtonDown->isEnabled());
    EXPECT_FALSE(f.UpdateButton->isEnabled());
    EXPECT_EQ(kToday, f.ws.created);
    EXPECT_EQ(kToday, f.ws.modified);
    EXPECT_EQ(kToday + 7, remind::DaysOfDate(f.RemindDate->date()));
    EXPECT_EQ(QPoint(1, 140), f.pos());
    EXPECT_EQ(QSize(638, 312), f.size());
    EXPECT_TRUE(f.ToolBarQuery->isHidden());
    EXPECT_FALSE(f.QueryMenu->menuAction()->isVisible());
    EXPECT_TRUE(f.ReminderTimer->isActive());
    EXPECT_FALSE(f.Timer->isActive()) << "no message of the day without a data set";
}

TEST_F(MainFormTest, WidgetsCarryTheirComponentNamesAndCaptions) {
    TMainForm& f = Start();
    const struct {
        const char* name;
        QString text;
    } buttons[] = {{"GoButton", "&Go"},       {"AddButton", "&Add"}, {"UpdateButton", "&Update"},
                   {"ZapButton", "&Zap"},     {"FindButton", "Adv. &Find"}};
    // ASSERT_NE ends the test at the first missing button, so the text check never runs on a null
    // pointer.
    for (const auto& b : buttons) {
        auto* w = f.findChild<QToolButton*>(b.name);
        ASSERT_NE(nullptr, w) << b.name;
        EXPECT_EQ(b.text, w->text()) << b.name;
    }
    EXPECT_EQ("Find next page", f.findChild<QToolButton*>("ButtonUp")->toolTip());
    EXPECT_EQ("Update This record", f.UpdateButton->toolTip());
    EXPECT_EQ("Remind &me:", f.findChild<QCheckBox*>("CheckBoxRemindMe")->text());
    EXPECT_NE(nullptr, f.findChild<QWidget*>("EditBox"));
    EXPECT_NE(nullptr, f.findChild<QLineEdit*>("EditRecNum"));
    const struct {
        const char* name;
        const char* text;
        const char* key;
    } actions[] = {
        {"MMenuAdd", "&Add Page", "Ctrl+A"},       {"MMenuUpdate", "&Update", "Ctrl+S"},
        {"MMenuZap", "&Delete Page", "Ctrl+D"},    {"MMenuNext", "&Next Page", "Shift+F10"},
        {"MMenuPrevious", "&Previous Page", "Shift+F9"}, {"Readonly1", "&Read only", "Ctrl+O"},
        {"MMenuPassword", "Pass&word Protected", "Ctrl+P"},
        {"MMenuSeal", "&Sealed...", ""},
        {"MMenuRemind", "Re&mind-date set", "Ctrl+R"}, {"AutomaticUpdate1", "Automat&ic Update", "Ctrl+Shift+U"},
        {"Contents1", "&Contents && Index", "F1"},  {"Exit1", "E&xit", ""},
        {"MMenuExitNoUpdate", "&Exit without Updating", ""},
    };
    for (const auto& a : actions) {
        auto* item = f.findChild<QAction*>(a.name);
        ASSERT_NE(nullptr, item) << a.name;
        EXPECT_EQ(a.text, item->text()) << a.name;
        // An empty key string makes an empty QKeySequence, so entries such as Exit1 must carry no
        // shortcut at all.
        EXPECT_EQ(QKeySequence(a.key), item->shortcut()) << a.name;
    }
    // Each panel is at least as wide as it always was, and wide enough for its text in the font in
    // use; the ticker panel takes what is left of the bar.
    f.SetModified(true);
    f.SetPanelText(2, "Created: " + f.ShortDate(kToday));
    f.SetPanelText(3, "Modified: " + f.ShortDate(kToday));
    // Lets the status bar lay out its panels for the new texts before their widths are read.
    QApplication::processEvents();
    // Least widths of StatusPanel0 to StatusPanel4, in pixels, in panel order.
    const int leastWidths[5] = {85, 50, 113, 113, 50};
    for (int i = 0; i < 5; ++i) {
        auto* panel = f.findChild<QLabel*>(QString("StatusPanel%1").arg(i));
        ASSERT_NE(nullptr, panel) << i;
        EXPECT_GE(panel->width(), leastWidths[i]) << i;
        // Panel 4 is the ticker and may be empty, so only panels 0 to 3 are checked for text that
        // fits.
        if (i < 4) {
            EXPECT_FALSE(panel->text().isEmpty()) << i;
            EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width())
                << i << ": " << panel->text().toStdString();
        }
    }
    const QWidget* ticker = f.findChild<QLabel*>("StatusPanel4");
    // The ticker's right edge must lie within 20 pixels of the bar's right end, so it fills what
    // the other panels leave.
    EXPECT_GE(ticker->geometry().right(), f.statusBar()->width() - 20) << "the ticker has the rest of the bar";
    // Clears the flag set above, so the window is not left holding a change.
    f.SetModified(false);
}

// Sizes and offsets near the int limit, with a huge negative left edge, must yield a window no
// larger than the screen's free area and at least 100 by 100 pixels of it on that area.
TEST_F(MainFormTest, AWindowLayoutOfAnyNumbersStaysOnTheScreen) {
    WriteSettings("[mwind]\r\nheight=2000000000\r\nwidth=2000000000\r\nleft=-2000000000\r\ntop=2000000000\r\n");
    TMainForm& f = Start();
    const QRect area = f.screen()->availableGeometry();
    EXPECT_LE(f.width(), area.width());
    EXPECT_LE(f.height(), area.height());
    EXPECT_GE(f.frameGeometry().intersected(area).width(), 100) << "some of it on show";
    EXPECT_GE(f.frameGeometry().intersected(area).height(), 100);
}

// Three pages, 0 to 2: a saved page 1 opens as is, 9 falls back to the last page, 2, and -4 to
// page 0.
TEST_F(MainFormTest, OpensThePageOfTheSettingsWithinTheDataSet) {
    MakePages(3);
    const struct {
        const char* pageNum;
        int shown;
    } cases[] = {{"1", 1}, {"9", 2}, {"-4", 0}};
    for (const auto& c : cases) {
        WriteSettings(std::string("[BrowseTo]\r\nPageNum=") + c.pageNum + "\r\n");
        TMainForm& f = Start();
        EXPECT_EQ(QString("page %1").arg(c.shown), EditorText()) << c.pageNum;
        EXPECT_EQ(QString::number(c.shown), f.EditRecNum->text());
        // Page n was created on day 44000 + n, so the created panel tells which page opened.
        EXPECT_EQ("Created: " + f.ShortDate(44000 + c.shown), f.PanelText(2));
        EXPECT_EQ("Modified: " + f.ShortDate(Clock::System().Today()), f.PanelText(3)) << "written today";
        // Panel 1 stays empty because nothing on the opened page has changed.
        EXPECT_EQ("", f.PanelText(1));
        // Destroys the window, so the next case's Start builds a new one that reads the new
        // settings.
        form.reset();
    }
}

TEST_F(MainFormTest, APackStoppedBetweenItsRenamesIsUndoneAtStartUp) {
    MakePages(3);
    // Rewrites page 0 before the pack, so oldData and oldHeader below are the state the start-up
    // must bring back.
    ASSERT_EQ(0u, store.WritePage(DataSet(), 0, "", false, false, store.PageIdAt(DataSet(), 0), "{\\rtf1 page 0 again}", 0, 1));
    const std::string oldData = ReadFileBytes(DataSet()), oldHeader = ReadFileBytes(dir.File("data.hd"));
    ASSERT_EQ(0u, store.PackDataSet(DataSet()));
    // Stopped after the data file was replaced, before the header file was.
    WriteFileBytes(dir.File("data.hd1"), ReadFileBytes(dir.File("data.hd")));
    WriteFileBytes(dir.File("data.hd"), oldHeader);
    WriteFileBytes(dir.File("data.jbo"), oldData);
    WriteSettings("[BrowseTo]\r\nPageNum=2\r\n");
    Start();
    EXPECT_EQ("page 2", EditorText());
    // Start-up puts the old data back from data.jbo and removes that file, so page 2 reads as it
    // did before the pack.
    EXPECT_EQ(oldData, ReadFileBytes(DataSet()));
    EXPECT_FALSE(FileExists(dir.File("data.jbo")));
}

TEST_F(MainFormTest, ARenameStoppedPartWayIsUndoneAtStartUp) {
    MakePages(3);
    // Stopped after the data file took the new name, before the header file did: the rename's
    // record (two files, five calls each) and its first rename were done, nothing after them.
    FaultyFileSystem stopped(12, true);
    // The rename reports failure while the data file already has the new name and the old name is
    // gone.
    ASSERT_FALSE(RenameDataSet(DataSet(), dir.File("notes.jb"), stopped).renamed);
    ASSERT_FALSE(FileExists(DataSet()));
    ASSERT_TRUE(FileExists(dir.File("notes.jb")));
    WriteSettings("[BrowseTo]\r\nPageNum=2\r\n");
    TMainForm& f = Start();
    EXPECT_EQ("page 2", EditorText());
    // After the rename is rolled back, the caption shows the old name and all three pages.
    EXPECT_EQ("Quorvane Jotterbase - data.jb (3 pages)", f.windowTitle());
    EXPECT_FALSE(FileExists(dir.File("notes.jb")));
    EXPECT_FALSE(RenameInterrupted(DataSet()));
}

TEST_F(MainFormTest, CaptionShowsTheDataSetNameInLowerCase) {
    // The setting names an upper-case file in another folder; the window opens DATA.JB in the
    // program folder, as the dataSet check shows, and lower-cases only the caption.
    WriteSettings("[Database]\r\nActiveData=C:\\Notes\\DATA.JB\r\n");
    ASSERT_EQ(0u, store.WritePage(dir.File("DATA.JB"), 0, "", false, false, "00000001", "x", 0, 1));
    TMainForm& f = Start();
    EXPECT_EQ("Quorvane Jotterbase - data.jb (1 pages)", f.windowTitle());
    EXPECT_EQ(dir.File("DATA.JB"), f.ws.dataSet);
}

TEST_F(MainFormTest, DeletedPagesDataSetNamesItsMainDataSet) {
    // A leading % opens the deleted pages of data.jb, which turns Zap into Restore and the
    // DeletedPages action into a way back to the main data.
    WriteSettings("[Database]\r\nActiveData=%data.jb\r\n");
    TMainForm& f = Start();
    EXPECT_EQ("Quorvane Jotterbase - Deleted pages from: data.jb (0 pages)", f.windowTitle());
    EXPECT_EQ("Res&tore      ", f.ZapButton->text());
    EXPECT_EQ("&Main Data", f.DeletedPages->text());
}

TEST_F(MainFormTest, HeaderFileThatCannotBeOpenedStopsTheProgram) {
    MakePages(1);
    std::filesystem::remove(dir.File("data.hd"));
    // A folder in place of the header file makes the header fail to open, so FormShow returns
    // false after one error box.
    std::filesystem::create_directory(dir.File("data.hd"));  // opening it for writing fails
    dialogs.Expect("The header file is already open: Jotterbase needs full exclusive opening rights to this file.");
    form = std::make_unique<TMainForm>(workspace::MainFormSeams{dialogs, clock, desktop, dir.Path()});
    EXPECT_FALSE(form->FormShow());
    EXPECT_EQ(ui::MessageIcon::kError, dialogs.shown.at(0).icon);
    EXPECT_EQ("Jotterbase", dialogs.shown.at(0).caption);
}

// Both files are empty: start-up deletes the empty header, reports error 5 for the page it cannot
// read, and still shows an empty window with 0 pages.
TEST_F(MainFormTest, EmptyHeaderFileIsRemovedAndTheMissingPageReportsError5) {
    WriteFileBytes(dir.File("data.jb"), "");
    WriteFileBytes(dir.File("data.hd"), "");
    dialogs.Expect("Error #5 occurred");
    TMainForm& f = Start();
    EXPECT_FALSE(FileExists(dir.File("data.hd")));
    EXPECT_EQ("", EditorText());
    EXPECT_EQ("Quorvane Jotterbase - data.jb (0 pages)", f.windowTitle());
}

TEST_F(MainFormTest, CommandLine) {
    MakePages(1);
    WriteFileBytes(dir.File("my notes.txt"), "hello");
    int searches = 0;
    QStringList imports;
    // Each call builds a new window, and assigning it to form destroys the one before; the hooks
    // count search dialogs and collect imports instead of showing them.
    auto start = [&](const QStringList& parameters) {
        form = std::make_unique<TMainForm>(workspace::MainFormSeams{dialogs, clock, desktop, dir.Path()});
        form->hooks.openSearchDialog = [&](TMainForm&) { ++searches; };
        form->hooks.importFile = [&](TMainForm&, const QString& file) { imports << file; };
        EXPECT_TRUE(form->FormShow(parameters));
    };
    // The switch is matched in any case and opens the search dialog; the word after it is not
    // imported.
    start({"/fInD", "whatever"});
    EXPECT_EQ(1, searches);
    EXPECT_TRUE(imports.isEmpty());
    // A name split at its space comes back as one file, so "my" and "notes.txt" import "my
    // notes.txt".
    start({QString::fromStdString(dir.File("my")), "notes.txt"});
    EXPECT_EQ(QStringList{QString::fromStdString(dir.File("my notes.txt"))}, imports);
    dialogs.Expect("The filename you specified does not exist.");
    // A file that does not exist gives an error box, yet the window still opens page 0.
    start({"/no/such/file.txt"});
    EXPECT_EQ(ui::MessageIcon::kError, dialogs.shown.back().icon);
    EXPECT_EQ("page 0", EditorText()) << "start-up completes normally";
}

TEST_F(MainFormTest, MessageOfTheDayIsTypedIntoTheLastPanel) {
    MakePages(1);
    WriteFileBytes(dir.File("todays.messages"), "Remember the milk\n");
    TMainForm& f = Start();
    EXPECT_TRUE(f.Timer->isActive());
    // Each TimerTimer call types more of the message; 100 calls bound the loop if the timer never
    // stops.
    for (int i = 0; i < 100 && f.Timer->isActive(); ++i) f.TimerTimer();
    EXPECT_EQ("Remember the milk", f.PanelText(4));
    EXPECT_FALSE(f.Timer->isActive());
    // Once the whole message is shown, the timer stops and the ticker goes back to position 0.
    EXPECT_EQ(0, f.TickerState().Position());
}

TEST_F(MainFormTest, DueRemindersAreAnnouncedInsteadOfOpeningThePage) {
    MakePages(2);
    TMainForm* announced = nullptr;
    form = std::make_unique<TMainForm>(workspace::MainFormSeams{dialogs, clock, desktop, dir.Path()});
    // The hook puts the window in query mode at start-up, as a due reminder would, so FormShow
    // announces the reminders and loads no page.
    form->hooks.startupReminderQuery = [](TMainForm& f) { f.SetQueryMode(true); };
    form->hooks.announceReminders = [&](TMainForm& f) { announced = &f; };
    ASSERT_TRUE(form->FormShow());
    EXPECT_EQ(form.get(), announced);
    EXPECT_EQ("", EditorText()) << "the page to open is not shown";
}

TEST_F(MainFormTest, ClosingSavesIndexLayoutAndStartPage) {
    MakePages(3);
    TMainForm& f = Start();
    // Two steps up from page 0 reach page 2, the page that close saves as PageNum.
    f.ButtonUp->click();
    f.ButtonUp->click();
    f.ToolBarEditing->hide();
    EXPECT_TRUE(f.indexList.Loaded());
    // The index list, loaded by start-up, gets a new entry here, and close writes the list to
    // data.idx, so the file ends up holding just that line.
    AddPageWords(f.indexList, DataSet(), "0000000C", "zebra");  // as an Update does
    f.close();
    const std::string ini = ReadFileBytes(dir.File("JotBase.ini"));
    EXPECT_NE(std::string::npos, ini.find("PageNum=2")) << ini;
    // The hidden editing toolbar is saved as tb3V=0.
    EXPECT_NE(std::string::npos, ini.find("tb3V=0")) << ini;
    EXPECT_NE(std::string::npos, ini.find("width=638")) << ini;
    EXPECT_EQ("zebra=0000000C\r\n", ReadFileBytes(dir.File("data.idx")));
}

TEST_F(MainFormTest, ClosingWithLastPageOffSavesPageZero) {
    MakePages(3);
    // With LastPage=0 the window still opens the saved page 2 but saves page 0 on close.
    WriteSettings("[BrowseTo]\r\nLastPage=0\r\nPageNum=2\r\n");
    TMainForm& f = Start();
    EXPECT_EQ("page 2", EditorText());
    f.close();
    EXPECT_NE(std::string::npos, ReadFileBytes(dir.File("JotBase.ini")).find("PageNum=0"));
}

TEST_F(MainFormTest, ClosingAsksAboutUnsavedChangesAndExitWithoutUpdatingDoesNot) {
    MakePages(1);
    WriteSettings("[Remind]\r\nOnNoDateAlready=2\r\n");
    Start();
    Type("more ");
    // Answering Yes stores the typed text before the window closes.
    dialogs.Expect("You have not saved the changes (updated) the current record. Do you wish to do so now?",
                   ui::kButtonYes);
    form->Exit1->trigger();
    EXPECT_EQ("more page 0", StoredText(0));

    Start();
    Type("lost ");
    EXPECT_TRUE(form->MMenuExitNoUpdate->isEnabled());
    // Exit without Updating closes with no question, and the second typing is lost.
    form->MMenuExitNoUpdate->trigger();
    EXPECT_EQ("more page 0", StoredText(0));
}

TEST_F(MainFormTest, HelpOpensAtContentsContext) {
    Start();
    form->Contents1->trigger();
    ASSERT_EQ(1u, desktop.calls.size());
    // Contents opens the help file from the program folder at context 10, through the desktop
    // seam.
    EXPECT_EQ(QString("help %1JotBase.html 10").arg(QString::fromStdString(dir.Path())), desktop.calls[0]);
}

}  // namespace
}  // namespace jb::test
