// What no command may do to a stored page: crash the window on paste, write the editor over
// another page, touch a locked page, give a protected page the attributes of the page before it,
// or let a zapped page's ID live on in the emptied window.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "remind/qt_dates.h"
#include "richtext/richtext.h"
#include "workspace/main_form_fixture.h"

namespace jb::test {
namespace {

using workspace::TMainForm;

// Each of these texts is handed to dialogs.Expect, so it must match the form's message word for
// word for the expectation to be met.
const QString kUnsaved = "You have not saved the changes (updated) the current record. Do you wish to do so now?";
const QString kBadNumber = "The page number you have typed is not a valid number";
const QString kRemove = "Are you sure you wish to remove this page from the database?";

// One page's stored attributes for WritePages. The defaults are no password, writable and a
// reminder of 0, so `{}` in a list writes a plain page.
struct StoredPage {
    std::string password;
    bool readOnly = false;
    double reminder = 0;
};

class PageSafetyTest : public MainFormTest {
protected:
    // Pages "page i" with the given passwords and attributes.
    void WritePages(const std::vector<StoredPage>& pages) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const int n = static_cast<int>(i);
            // Page IDs come from PageIdOf(n) so tests can later compare stored IDs with them. An
            // ASSERT inside this helper returns only from the helper, so a failed write ends the
            // loop while the test goes on.
            ASSERT_EQ(0u, store.WritePage(DataSet(), n, pages[i].password, false, pages[i].readOnly, PageIdOf(n),
                                          richtext::RtfFromPlainText("page " + std::to_string(n)),
                                          pages[i].reminder, 44000 + n));
        }
    }
    // Settings are written before Start so the form reads them when it opens. BrowseTo/PageNum
    // names the page shown first: StartQuietly(1) writes PageNum=1 and the tests then find page 1
    // on screen.
    TMainForm& StartQuietly(int page = 0) {
        WriteSettings("[Remind]\r\nOnNoDateAlready=2\r\n[Template]\r\nDef=none\r\n[BrowseTo]\r\nPageNum=" +
                      std::to_string(page) + "\r\n");
        return Start();
    }
    // The text goes into the box unchecked, so a non-number such as "x" reaches the Go handler
    // just as a user's typing would.
    void GoTo(const QString& typed) {
        form->EditRecNum->setText(typed);
        form->GoButton->click();
    }
    // keyClicks sends real key events to the password field. PwButton then checks whatever the
    // field holds.
    void Unlock(const QString& typed) {
        QTest::keyClicks(form->EditPw, typed);
        form->PwButton->click();
    }
    // Every stored byte of the data set, with the deleted pages.
    std::string DataSetBytes() {
        // Each existing file adds its name and then its bytes. Any change to a file, or a file
        // appearing or vanishing, gives a different string for a before/after comparison.
        std::string all;
        for (const char* f : {"data.jb", "data.hd", "%data.jb", "%data.hd"})
            if (std::filesystem::exists(dir.File(f))) all += std::string(f) + ":" + ReadFileBytes(dir.File(f));
        return all;
    }
    // Key shortcuts and clipboard keys sent by QTest need the window active. The test stops here
    // if activation never comes.
    void ActivateWindow() {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Matches the item text exactly, & mnemonic included. With no match it records a non-fatal
    // failure and returns nullptr.
    QAction* PopupItem(const QString& text) {
        for (QAction* a : form->PopupMenu1->actions())
            if (a->text() == text) return a;
        ADD_FAILURE() << "no context menu item " << text.toStdString();
        return nullptr;
    }
};

// --- Paste with nothing usable on the clipboard ---

TEST_F(PageSafetyTest, PasteWithNothingUsableOnTheClipboardDoesNothing) {
    // One plain page, page 0.
    WritePages({{}});
    TMainForm& f = StartQuietly();
    ActivateWindow();
    // Focus on the editor, so the key clicks below are delivered to it.
    f.EditBox->setFocus();
    // Each entry is one route by which a paste can reach the editor. Every route is tried against
    // every clipboard state below.
    const std::pair<const char*, std::function<void()>> paths[] = {
        {"Paste button", [&] { f.PasteButton->click(); }},
        {"Edit > Paste", [&] { f.findChild<QAction*>("MMenuPaste")->trigger(); }},
        {"context menu Paste", [&] { PopupItem("&Paste")->trigger(); }},
        {"Ctrl+V", [&] { QTest::keyClick(f.EditBox, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [&] { QTest::keyClick(f.EditBox, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"drop", [&] {
             // The drop carries empty mime data, so there is nothing for the editor to insert.
             QMimeData nothing;
             QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &nothing, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(f.EditBox->viewport(), &drop);
         }},
    };
    // Three states that leave nothing pasteable: no data at all, data with no formats, and only an
    // unknown MIME type. QClipboard takes ownership of each QMimeData given to setMimeData.
    const std::pair<const char*, std::function<void()>> clipboards[] = {
        {"cleared", [] { QGuiApplication::clipboard()->clear(); }},
        {"data without a format", [] { QGuiApplication::clipboard()->setMimeData(new QMimeData); }},
        {"a format the editor cannot take", [] {
             auto* data = new QMimeData;
             data->setData("application/x-unknown", "bytes");
             QGuiApplication::clipboard()->setMimeData(data);
         }},
    };
    // This runs 3 clipboards × 6 routes = 18 attempts, and SCOPED_TRACE names the pair on failure.
    // After each attempt the editor must still read "page 0" and the page must be unmodified.
    for (const auto& [clipboard, fill] : clipboards) {
        for (const auto& [path, paste] : paths) {
            SCOPED_TRACE(std::string(clipboard) + ", " + path);
            fill();
            paste();
            EXPECT_EQ("page 0", EditorText());
            EXPECT_FALSE(f.Modified());
        }
    }
    // The same paths paste text that is there.
    QGuiApplication::clipboard()->setText("x");
    f.PasteButton->click();
    QTest::keyClick(f.EditBox, Qt::Key_V, Qt::ControlModifier);
    // This is a control that shows the same routes do paste real text. The first paste leaves the
    // cursor after its "x", so the second lands beside it: "x" + "x" + "page 0".
    EXPECT_EQ("xxpage 0", EditorText());
}

// --- Update writes the page on screen ---

TEST_F(PageSafetyTest, UpdateWritesThePageOnScreenWhateverTheBoxSays) {
    // One way of saving or leaving page 1 after it has been edited. shownAfter and boxAfter are
    // what the editor and the page-number box show afterwards.
    struct Case {
        const char* what;
        std::function<void(TMainForm&)> steps;  // on page 1, after typing "edited "
        const char* shownAfter;                 // editor text afterwards
        const char* boxAfter;
    };
    // Whatever the box holds (a bad number, a page past the end, or another page), the stored
    // pages must end with only page 1 changed and every ID kept.
    const Case cases[] = {
        {"a box that fails its check, then Update",
         [this](TMainForm& f) {
             // "x" fails the number check and its message is expected. Update must then write page
             // 1, the page on screen, and the box shows "1" again.
             dialogs.Expect(kBadNumber);
             GoTo("x");
             f.UpdateButton->click();
         },
         "edited page 1", "1"},
        {"a number past the last page and Go, answered Yes",
         [this](TMainForm&) {
             // 42 is past the last of three pages. After Yes, page 1 is saved and the form stays
             // on it.
             dialogs.Expect(kUnsaved, ui::kButtonYes);
             GoTo("42");
         },
         "edited page 1", "1"},
        {"another number and Go, answered Yes",
         [this](TMainForm&) {
             // Yes saves page 1 first, then the form moves to page 0.
             dialogs.Expect(kUnsaved, ui::kButtonYes);
             GoTo("0");
         },
         "page 0", "0"},
        {"another number and Next, answered Yes",
         [this](TMainForm& f) {
             // The box is changed without Go, so page 1 is still on screen when Next is pressed.
             f.EditRecNum->setText("0");
             dialogs.Expect(kUnsaved, ui::kButtonYes);
             f.ButtonUp->click();  // the page after the one in the box: page 1 again
         },
         "edited page 1", "1"},
        {"a page link, answered Yes",
         [this](TMainForm& f) {
             dialogs.Expect(kUnsaved, ui::kButtonYes);
             // A page link leaves page 1 the same way Go does, asking the same question first.
             f.EditBoxURLClick("file://page/0");
         },
         "page 0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts in an emptied directory with three plain pages and the form opened on
        // page 1.
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        WritePages({{}, {}, {}});
        TMainForm& f = StartQuietly(1);
        // Typing marks page 1 as modified, which is what makes leaving it ask kUnsaved.
        QTest::keyClicks(f.EditBox, "edited ");
        c.steps(f);
        EXPECT_TRUE(dialogs.Done());
        EXPECT_EQ(c.shownAfter, EditorText());
        EXPECT_EQ(c.boxAfter, f.EditRecNum->text());
        // Still three pages, so nothing was added. The loop then checks each page's text and ID.
        ASSERT_EQ(3, PageCount());
        for (int n = 0; n < 3; ++n) {
            PageInfo info;
            EXPECT_EQ(n == 1 ? "edited page 1" : "page " + std::to_string(n), StoredText(n, &info));
            EXPECT_EQ(PageIdOf(n), info.id);
        }
        // The modified flag is cleared before the form is destroyed, so its teardown has no
        // unsaved edit to act on. The next case builds a new form.
        form->SetModified(false);
        form.reset();
    }
}

// --- A locked page ---

TEST_F(PageSafetyTest, NoCommandTouchesALockedPage) {
    // Page 1 has a password and the form opens on it, so it starts locked.
    WritePages({{}, {"secret"}, {}});
    TMainForm& f = StartQuietly(1);
    ASSERT_TRUE(f.PwLocked());
    ActivateWindow();
    // A snapshot of every data-set file. The byte-for-byte match at the end shows that no command
    // wrote, removed or added anything.
    const std::string before = DataSetBytes();

    // Each of these commands must be disabled, and triggering it anyway must change nothing.
    QAction* const pageCommands[] = {
        f.MMenuAdd,     f.MMenuUpdate,   f.MMenuZap,      f.AddPage1,      f.UpdatePage1,
        f.DeletePage1,  f.Readonly1,     f.MMenuPassword, f.MMenuRemind,   f.MMenuUndo,
        f.MMenuRedo,    f.MMenuCut,      f.MenuItem9715,  f.RMenuFont,     f.Insertobject1,
        f.findChild<QAction*>("MMenuPaste"), PopupItem("Cu&t"), PopupItem("&Paste"),
        f.MMenuExitNoUpdate, f.MMenuSeal};
    for (QAction* a : pageCommands) {
        SCOPED_TRACE(a->text().toStdString());
        EXPECT_FALSE(a->isEnabled());
        a->trigger();
    }
    // Moving between pages stays available, so the user can leave the locked page.
    for (QAction* a : {f.MMenuNext, f.MMenuPrevious, f.RMenuNext, f.RMenuPrevious})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // The shortcuts go straight to the window, covering a key that might still reach a handler
    // while its action is disabled.
    const QKeySequence keys[] = {QKeySequence("Ctrl+S"), QKeySequence("Ctrl+D"), QKeySequence("Ctrl+A"),
                                 QKeySequence("Ctrl+O"), QKeySequence("Ctrl+P"), QKeySequence("Ctrl+R"),
                                 QKeySequence("Ctrl+X"), QKeySequence("Ctrl+V")};
    // With text on the clipboard, a Ctrl+V that got through would show in the editor or in the
    // data files.
    QGuiApplication::clipboard()->setText("pasted");
    for (const QKeySequence& key : keys) QTest::keySequence(&f, key);
    // The buttons' own handlers refuse too, whoever presses them.
    for (QToolButton* b : {f.UpdateButton, f.ZapButton, f.AddButton}) emit b->clicked(false);

    EXPECT_TRUE(dialogs.Done());
    EXPECT_EQ(before, DataSetBytes());
    EXPECT_TRUE(f.PwLocked());
    EXPECT_EQ(1, f.ws.pageNumber);
    // The locked page shows no text, because its body is not loaded until the password is given.
    EXPECT_EQ("", EditorText());

    // Unlocked, the page's commands are back; the page is as stored.
    Unlock("secret");
    EXPECT_EQ("page 1", EditorText());
    for (QAction* a : {f.MMenuAdd, f.MMenuZap, f.AddPage1, f.DeletePage1, f.Readonly1, f.MMenuPassword, f.MMenuSeal})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // The page was only unlocked, not edited, so Update stays off until a change is made.
    EXPECT_FALSE(f.MMenuUpdate->isEnabled()) << "nothing to update yet";
}

// --- A protected page shows its own attributes ---

TEST_F(PageSafetyTest, ProtectedPageShowsItsOwnReminderAndReadOnlyAttribute) {
    const double reminder = 45010.75;  // 2023-03-25 18:00
    // Page 0 has a reminder and read-only but no password, page 1 has only a password, and page 2
    // has all three. Stepping 0→1→2 checks that each locked page shows its own attributes, not the
    // previous page's.
    WritePages({{"", true, reminder}, {"secret"}, {"secret", true, reminder}});
    TMainForm& f = StartQuietly(0);
    ASSERT_TRUE(f.CheckBoxRemindMe->isChecked());
    ASSERT_TRUE(f.CheckBoxReadOnly->isChecked());

    // Page 0's ticks are still on screen when page 1 opens, and every one of them must clear.
    f.ButtonUp->click();  // page 1: protected, no reminder, writable
    ASSERT_TRUE(f.PwLocked());
    EXPECT_FALSE(f.CheckBoxRemindMe->isChecked());
    EXPECT_FALSE(f.MMenuRemind->isChecked());
    // With no reminder, the date box must not display the zero date value. The check looks for
    // that date's year in the text.
    EXPECT_FALSE(f.RemindDate->text().contains("1899")) << f.RemindDate->text().toStdString();
    EXPECT_EQ(QTime(0, 0), f.RemindTime->time());
    EXPECT_FALSE(f.CheckBoxReadOnly->isChecked());
    EXPECT_FALSE(f.Readonly1->isChecked());
    // Unlocked, page 1 must be writable. The update below shows its stored password, zero reminder
    // and writable flag come through unchanged.
    Unlock("secret");
    EXPECT_FALSE(f.EditBox->isReadOnly());
    QTest::keyClicks(f.EditBox, "more ");
    f.UpdateButton->click();
    PageInfo info;
    StoredText(1, &info);
    EXPECT_EQ("secret", info.password);
    EXPECT_EQ(0, info.reminder);
    EXPECT_FALSE(info.readOnly);

    // Page 2's reminder date, time and read-only tick must already show while it is still locked.
    f.ButtonUp->click();  // page 2: protected, with a reminder, read-only
    ASSERT_TRUE(f.PwLocked());
    EXPECT_TRUE(f.CheckBoxRemindMe->isChecked());
    EXPECT_EQ(QDate(2023, 3, 25), f.RemindDate->date());
    EXPECT_EQ(QTime(18, 0), f.RemindTime->time());
    EXPECT_TRUE(f.CheckBoxReadOnly->isChecked());
    Unlock("secret");
    EXPECT_TRUE(f.EditBox->isReadOnly()) << "the unlocked page keeps its read-only attribute";
    // Unlocking loads the page without counting as an edit.
    EXPECT_FALSE(f.Modified());
}

// --- Zap of the only page ---

TEST_F(PageSafetyTest, ZapOfTheOnlyPageLeavesANewPage) {
    // The only page has a password, read-only and a reminder, so Zap must clear all three from the
    // window.
    WritePages({{"secret", true, 45010.75}});
    TMainForm& f = StartQuietly(0);
    Unlock("secret");
    // The removal question is expected and answered Yes.
    dialogs.Expect(kRemove, ui::kButtonYes);
    f.ZapButton->click();
    ASSERT_EQ(0, PageCount());
    // The window is left on a new, unsaved page: no ID, no password, no ticks, box "0" and created
    // today.
    EXPECT_TRUE(f.ws.pageId.empty());
    EXPECT_TRUE(f.ws.password.empty());
    EXPECT_FALSE(f.CheckBoxPassword->isChecked());
    EXPECT_FALSE(f.CheckBoxReadOnly->isChecked());
    EXPECT_FALSE(f.EditBox->isReadOnly());
    EXPECT_FALSE(f.CheckBoxRemindMe->isChecked());
    EXPECT_EQ("0", f.EditRecNum->text());
    EXPECT_EQ("Created: " + f.ShortDate(kToday), f.PanelText(2));

    // Updating the new page stores it as page 0, which brings the count back to one.
    QTest::keyClicks(f.EditBox, "fresh");
    f.UpdateButton->click();
    ASSERT_EQ(1, PageCount());
    PageInfo info;
    EXPECT_EQ("fresh", StoredText(0, &info));
    // The new page gets a fresh ID. The zapped page's ID is found only among the deleted pages in
    // "%data.jb".
    EXPECT_NE(PageIdOf(0), info.id);
    EXPECT_TRUE(info.password.empty());
    EXPECT_FALSE(info.readOnly);
    EXPECT_EQ(0, info.reminder);
    EXPECT_EQ(PageIdOf(0), [&] {
        PageInfo deleted;
        StoredText(0, &deleted, dir.File("%data.jb"));
        return deleted.id;
    }());
}

}  // namespace
}  // namespace jb::test
