// The password attribute, the Set Password dialog, the password panel and the Security dialog.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <map>

#include "protect/decipher.h"
#include "protect/page_key.h"
#include "protect/password_forms.h"
#include "richtext/richtext.h"
#include "workspace/main_form_fixture.h"
#include "workspace/qt_dialogs.h"

namespace jb::test {
namespace {

using workspace::TMainForm;

// Each text is handed to dialogs.Expect and must match the form's message exactly.
const QString kMismatch = "You must enter the same password twice to set it.";
const QString kTooShort = "You must enter a password of more than two letters to set it.";
const QString kBadCharacter =
    "A password cannot contain a space or a character outside the Western European (Windows-1252) "
    "character set.";
const QString kWrongPanel =
    "You have not typed the password correctly. Please check for spelling/punctuation and try "
    "again.";
const QString kWrongSecurity =
    "You have not entered the correct password. Please check for spelling/punctuation errors and "
    "try again";

// Types into a field; characters QTest cannot type as keys go in as the field's own input.
void TypeInto(QLineEdit* field, const QString& text) {
    // ASCII characters arrive as real key clicks. Each other character goes through
    // QLineEdit::insert, one at a time, in the typed order.
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClicks(field, QString(c));
        else
            field->insert(QString(c));
    }
}

// Fixture for password tests. Each test writes its pages, opens the form and then drives the
// panel, the Set Password dialog or the Security dialog.
class ProtectionTest : public MainFormTest {
  protected:
    // Pages "page i"; the ones in `passwords` are stored enciphered under their password.
    void WritePages(int n, const std::map<int, std::string>& passwords,
                    const std::vector<std::string>& texts = {}) {
        // Page i gets passwords[i] if it is listed, otherwise no password, and texts[i] if given,
        // otherwise "page i". For example, WritePages(3, {{1, "Secret"}}) stores "page 1" under
        // "Secret" and the other two pages plain.
        for (int i = 0; i < n; ++i) {
            const auto p = passwords.find(i);
            const std::string text = i < static_cast<int>(texts.size())
                                         ? texts[static_cast<std::size_t>(i)]
                                         : "page " + std::to_string(i);
            ASSERT_EQ(0u, store.WritePage(DataSet(), i, p == passwords.end() ? "" : p->second,
                                          false, false, PageIdOf(i), richtext::RtfFromPlainText(text),
                                          0, 44000 + i));
        }
    }
    // No BrowseTo key is written, and the tests find the form on page 0 after Start.
    TMainForm& StartQuietly() {
        WriteSettings("[Remind]\r\nOnNoDateAlready=2\r\n[Template]\r\nDef=none\r\n");
        return Start();
    }
    void GoTo(int n) {
        form->EditRecNum->setText(QString::number(n));
        form->GoButton->click();
    }
    void Unlock(const QString& typed) {
        QTest::keyClicks(form->EditPw, typed);
        form->PwButton->click();
    }
    // Looks for "data" plus the suffix in the test directory; for example, ".tpm" checks data.tpm.
    bool Exists(const char* suffix) const {
        return QFile::exists(QString::fromStdString(dir.File("data" + std::string(suffix))));
    }
    // The whole of data.jb. Tests keep its size before an update so they can examine only the
    // bytes appended after it.
    std::string DataBytes() { return ReadFileBytes(dir.File("data.jb")); }
};

// One entry for the Set Password dialog. An empty message means the entry is accepted, and
// password is what ws.password holds afterwards.
struct SetCase {
    const char* what;
    QString first, second;
    QString message;       // empty: accepted
    std::string password;  // what the page password becomes
};

// The bounds come from these cases. Two letters or none give kTooShort while three are accepted,
// and an 11-letter entry is accepted but cut to its first 8, "abcdefgh". Any space, leading or
// inner, is refused, as is a character the expected single-byte password cannot hold.
const SetCase kSetCases[] = {
    {"mismatch", "secret", "secreT", kMismatch, ""},
    {"two letters", "ab", "ab", kTooShort, ""},
    {"empty", "", "", kTooShort, ""},
    {"three letters", "abc", "abc", {}, "abc"},
    {"eight at most", "abcdefghijk", "abcdefghijk", {}, "abcdefgh"},
    {"letter case kept", "MiXeD", "MiXeD", {}, "MiXeD"},
    {"Windows-1252 letters",
     QString::fromUtf8("caf\xc3\xa9\xe2\x82\xac"),
     QString::fromUtf8("caf\xc3\xa9\xe2\x82\xac"),
     {},
     "caf\xe9\x80"},
    {"a space", "ab cd", "ab cd", kBadCharacter, ""},
    {"a leading space", " abcd", " abcd", kBadCharacter, ""},
    {"outside the code page", QString::fromUtf8("abc\xd0\xb4"), QString::fromUtf8("abc\xd0\xb4"),
     kBadCharacter, ""},
};

// Each case uses a fresh form: tick the box to open the dialog, fill both fields, press OK, then
// check the message, the resulting password and whether the dialog closed.
TEST_F(ProtectionTest, SetPasswordDialogChecksBothFields) {
    for (const SetCase& c : kSetCases) {
        SCOPED_TRACE(c.what);
        WritePages(1, {});
        TMainForm& f = StartQuietly();
        f.CheckBoxPassword->click();
        ASSERT_TRUE(f.PwForm->isVisible());
        EXPECT_EQ("Quorvane Set Password", f.PwForm->windowTitle());
        EXPECT_TRUE(f.MMenuPassword->isChecked());
        TypeInto(f.PwForm->Pw1, c.first);
        TypeInto(f.PwForm->Pw2, c.second);
        // A message is expected only for refused cases, so an accepted entry that still shows a
        // message fails Done().
        if (!c.message.isEmpty()) dialogs.Expect(c.message);
        f.PwForm->Button1->click();
        EXPECT_TRUE(dialogs.Done());
        EXPECT_EQ(c.password, f.ws.password);
        EXPECT_EQ(c.message.isEmpty(), f.PwForm->isHidden());
        if (!c.message.isEmpty()) {
            // Compared up to eight characters, the length an accepted password is cut to.
            EXPECT_EQ(c.first.left(8), f.PwForm->Pw1->text()) << "fields are kept after a message";
            EXPECT_EQ("Jotterbase", dialogs.shown.back().caption);
            EXPECT_EQ(ui::MessageIcon::kInformation, dialogs.shown.back().icon);
        } else {
            // An accepted password changes the page, so it now needs an Update.
            EXPECT_TRUE(f.Modified());
        }
        // The flag is cleared, the form is destroyed and the directory is emptied, so the next
        // case starts from nothing.
        form->SetModified(false);
        form.reset();
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
    }
}

// Triggering the menu item ticks the box and opens the dialog. Cancel must then undo that tick on
// both the box and the menu.
TEST_F(ProtectionTest, CancelledSetPasswordUnticksTheBoxAndReopensOnTheNextTick) {
    WritePages(1, {});
    TMainForm& f = StartQuietly();
    f.MMenuPassword->trigger();
    ASSERT_TRUE(f.CheckBoxPassword->isChecked());
    ASSERT_TRUE(f.PwForm->isVisible());
    f.PwForm->Button2->click();
    EXPECT_FALSE(f.CheckBoxPassword->isChecked());
    EXPECT_FALSE(f.MMenuPassword->isChecked());
    EXPECT_TRUE(f.PwForm->isHidden());
    EXPECT_EQ("", f.ws.password);
    // A second tick opens the dialog again, with the earlier typing gone.
    f.CheckBoxPassword->click();
    EXPECT_TRUE(f.PwForm->isVisible());
    EXPECT_EQ("", f.PwForm->Pw1->text()) << "fields cleared on show";
}

TEST_F(ProtectionTest, UpdateStoresAPageWithANewPasswordEnciphered) {
    WritePages(1, {});
    TMainForm& f = StartQuietly();
    f.CheckBoxPassword->click();
    // "Lock" has four letters, enough to pass the length check.
    QTest::keyClicks(f.PwForm->Pw1, "Lock");
    QTest::keyClicks(f.PwForm->Pw2, "Lock");
    f.PwForm->Button1->click();
    // The file size before Update, so the appended bytes can be searched alone.
    const std::size_t before = DataBytes().size();
    f.UpdateButton->click();
    const std::string appended = DataBytes().substr(before);
    EXPECT_EQ(std::string::npos, appended.find("page 0")) << "the text is not stored plain";
    PageInfo info;
    std::string body;
    ASSERT_EQ(0u, store.ReadPageBody(DataSet(), 0, info, body));
    EXPECT_EQ("Lock", info.password);
    ASSERT_GT(body.size(), 1u);
    // The body is deciphered with Rc4Bytes under PageKey("lock"), the lower-case form of the
    // stored "Lock", after dropping its last byte. The result must give back "page 0".
    EXPECT_EQ("page 0",
              richtext::PlainTextOf(Rc4Bytes(PageKey("lock"), body.substr(0, body.size() - 1))));
}

TEST_F(ProtectionTest, ProtectedPageIsLockedUntilItsPasswordInAnyLetterCase) {
    // Three pages, with only page 1 protected.
    WritePages(3, {{1, "Secret"}});
    TMainForm& f = StartQuietly();
    GoTo(1);
    ASSERT_TRUE(f.PwLocked());
    // In the locked state the panel shows, and the editor is empty and read-only but still
    // enabled.
    EXPECT_TRUE(f.PasswordPanel->isVisible());
    EXPECT_EQ("", EditorText());
    EXPECT_TRUE(f.EditBox->isReadOnly());
    EXPECT_TRUE(f.EditBox->isEnabled());
    EXPECT_TRUE(f.CheckBoxPassword->isChecked());
    // The tick reflects the stored password set by the form itself, so the Set Password dialog
    // stays closed.
    EXPECT_TRUE(f.PwForm->isHidden()) << "the program's own tick asks nothing";
    EXPECT_FALSE(f.Modified());
    // data.tpm exists while the page is locked and is gone once it is unlocked.
    EXPECT_TRUE(Exists(".tpm"));
    // Every editing control is off while locked. Search, the View menu, the page box, Go and Next
    // stay on so the user can move away.
    for (QWidget* w : std::initializer_list<QWidget*>{
             f.UpdateButton, f.AddButton, f.ZapButton, f.CutButton, f.PasteButton,
             f.CheckBoxPassword, f.CheckBoxReadOnly, f.CheckBoxRemindMe})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Every widget on the formatting toolbar must be disabled.
    for (QAction* a : f.ToolBarFormatting->actions()) {
        if (QWidget* w = f.ToolBarFormatting->widgetForAction(a)) {
            EXPECT_FALSE(w->isEnabled());
        }
    }
    for (QMenu* menu : {f.FileMenu, f.PageMenu, f.EditMenu, f.FormatMenu})
        EXPECT_FALSE(menu->menuAction()->isEnabled());
    EXPECT_TRUE(f.ToolBarSearch->isEnabled());
    EXPECT_TRUE(f.ViewMenu->menuAction()->isEnabled());
    EXPECT_TRUE(f.EditRecNum->isEnabled());
    EXPECT_TRUE(f.GoButton->isEnabled());
    EXPECT_TRUE(f.ButtonUp->isEnabled());
    // The panel is centred on the editor using integer division. For example, editor left 10 and
    // width 400 with a panel width 201 give x = 10 + 200 − 100 = 110.
    const QRect editor = f.EditBox->geometry();
    EXPECT_EQ(editor.left() + editor.width() / 2 - f.PasswordPanel->width() / 2,
              f.PasswordPanel->x());
    EXPECT_EQ(editor.top() + editor.height() / 2 - f.PasswordPanel->height() / 2,
              f.PasswordPanel->y());

    // The letter case differs from the stored "Secret" and still unlocks, because PasswordMatches
    // ignores ASCII case.
    Unlock("sECRET");
    EXPECT_FALSE(f.PwLocked());
    EXPECT_EQ("page 1", EditorText());
    EXPECT_FALSE(f.EditBox->isReadOnly());
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ("", f.EditPw->text());
    EXPECT_EQ("Secret", f.ws.password) << "the password stays set";
    EXPECT_FALSE(Exists(".tpm"));
    EXPECT_FALSE(Exists(".t02"));
    for (QWidget* w : std::initializer_list<QWidget*>{f.AddButton, f.ZapButton, f.PasteButton,
                                                      f.CheckBoxPassword, f.CheckBoxReadOnly,
                                                      f.CheckBoxRemindMe})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Unlocking made no change, so Update stays off.
    EXPECT_FALSE(f.UpdateButton->isEnabled()) << "nothing to update";
    for (QMenu* menu : {f.FileMenu, f.PageMenu, f.EditMenu, f.FormatMenu})
        EXPECT_TRUE(menu->menuAction()->isEnabled());
}

TEST_F(ProtectionTest, WrongPasswordKeepsTheLock) {
    WritePages(2, {{1, "Secret"}});
    TMainForm& f = StartQuietly();
    GoTo(1);
    dialogs.Expect(kWrongPanel);
    // "Secrets" has one letter too many and is refused with kWrongPanel. The field is cleared and
    // the lock stays until "secret" is typed.
    Unlock("Secrets");
    EXPECT_TRUE(dialogs.Done());
    EXPECT_TRUE(f.PwLocked());
    EXPECT_EQ("", f.EditPw->text());
    EXPECT_EQ("", EditorText());
    EXPECT_TRUE(Exists(".tpm"));
    Unlock("secret");
    EXPECT_EQ("page 1", EditorText());
}

// data.tpm is removed while the page is locked. Unlocking still lifts the lock, but then shows the
// error box and leaves the editor empty.
TEST_F(ProtectionTest, MissingReadOutFileGivesTheErrorAfterTheLockIsRemoved) {
    WritePages(2, {{1, "Secret"}});
    TMainForm& f = StartQuietly();
    GoTo(1);
    ASSERT_TRUE(std::filesystem::remove(dir.File("data.tpm")));
    dialogs.Expect({});  // the general error box
    Unlock("secret");
    EXPECT_TRUE(dialogs.Done());
    EXPECT_EQ(ui::MessageIcon::kError, dialogs.shown.back().icon);
    EXPECT_FALSE(f.PwLocked());
    EXPECT_EQ("", EditorText());
}

// One cancel case: the number of pages, the locked page, where the box ends up, and the stored
// page count afterwards.
struct CancelCase {
    const char* what;
    int pages;
    int locked;
    int landsOn;  // the page number box afterwards
    int pageCount;
};

TEST_F(ProtectionTest, CancellingThePanelLandsOnANeighbour) {
    // The only page starts a new page numbered 1 that is not stored, so the count stays 1. Page 0
    // of 3 moves forward to 1, while page 2 moves back to 1 both with 3 pages and with 4.
    const CancelCase cases[] = {
        {"the only page starts a new page", 1, 0, 1, 1},
        {"page 0 moves forward", 3, 0, 1, 3},
        {"a later page moves back", 3, 2, 1, 3},
        {"a middle page moves back", 4, 2, 1, 4},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.what);
        WritePages(c.pages, {{c.locked, "pass"}});
        TMainForm& f = StartQuietly();
        // The form opens on page 0, so only a later locked page needs GoTo.
        if (c.locked != 0) GoTo(c.locked);
        ASSERT_TRUE(f.PwLocked());
        f.PwCancelButton->click();
        EXPECT_FALSE(f.PwLocked());
        EXPECT_FALSE(Exists(".tpm"));
        EXPECT_EQ(QString::number(c.landsOn), f.EditRecNum->text());
        // When landsOn is below the page count an existing page shows its text; otherwise the new
        // page is empty. In the first case 1 < 1 is false, so the editor is empty.
        EXPECT_EQ(c.landsOn < c.pages ? "page " + QString::number(c.landsOn) : QString(),
                  EditorText());
        EXPECT_EQ(c.pageCount, PageCount());
        // After Cancel, Zap is back on, as on any unlocked page.
        EXPECT_TRUE(f.ZapButton->isEnabled());
        form->SetModified(false);
        form.reset();
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
    }
}

// In a query the neighbour is the query's: Cancel moves along it, and where it has no other page
// the page stays locked. Left open with its text never loaded, the page would be written over by
// whatever was typed next.
TEST_F(ProtectionTest, CancellingThePanelInAQueryMovesAlongItOrKeepsThePageLocked) {
    const struct {
        const char* what;
        std::vector<int> query;  // page numbers; page 1 is the locked one
        int at;                  // its place in the query, from 1
        int landsOn;             // the page shown afterwards
    } cases[] = {
        {"the only page of the query stays locked", {1}, 1, 1},
        {"the first page of the query moves forward", {1, 2}, 1, 2},
        {"the last page of the query moves back", {2, 1}, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WritePages(3, {{1, "pass"}});
        TMainForm& f = StartQuietly();
        std::vector<std::string> ids;
        // The query lists the pages by ID in the order given, so {2, 1} puts the locked page
        // second.
        for (int n : c.query) ids.push_back(PageIdOf(n));
        f.OpenQuery("page", ids, "page");
        // Next is pressed at−1 times to reach the locked page's place in the query.
        for (int i = 1; i < c.at; ++i) f.ButtonUp->click();
        ASSERT_TRUE(f.PwLocked());
        ASSERT_EQ(PageIdOf(1), f.ws.pageId);
        f.PwCancelButton->click();
        EXPECT_EQ(QString::number(c.landsOn), f.EditRecNum->text());
        EXPECT_EQ(PageIdOf(c.landsOn), f.ws.pageId);
        // Only the one-page query lands back on page 1, and there the page must stay locked.
        EXPECT_EQ(c.landsOn == 1, f.PwLocked());
        if (c.landsOn != 1) {
            EXPECT_EQ("page " + QString::number(c.landsOn), EditorText());
        }
        EXPECT_TRUE(f.QueryMode());
        EXPECT_FALSE(f.Modified());
        form.reset();
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
    }
}

TEST_F(ProtectionTest, LeavingALockedPageByTheButtonsRemovesTheLock) {
    WritePages(3, {{1, "pass"}});
    TMainForm& f = StartQuietly();
    GoTo(1);
    ASSERT_TRUE(f.PwLocked());
    // A header snapshot. Leaving the locked page must not write it.
    const std::string headerBefore = ReadFileBytes(dir.File("data.hd"));
    f.ButtonUp->click();
    EXPECT_FALSE(f.PwLocked());
    EXPECT_EQ("page 2", EditorText());
    EXPECT_FALSE(Exists(".tpm"));
    EXPECT_TRUE(f.CheckBoxPassword->isEnabled());
    // Page 2 has no password, so the box clears and ws.password is empty.
    EXPECT_FALSE(f.CheckBoxPassword->isChecked());
    EXPECT_EQ("", f.ws.password);
    EXPECT_EQ(headerBefore, ReadFileBytes(dir.File("data.hd")))
        << "the locked page was not written";
}

TEST_F(ProtectionTest, UntickingAnUnlockedPageAndUpdatingStoresItPlain) {
    WritePages(2, {{1, "Secret"}});
    TMainForm& f = StartQuietly();
    GoTo(1);
    // "SECRET" opens the page stored under "Secret".
    Unlock("SECRET");
    ASSERT_EQ("page 1", EditorText());
    // The plain text is not in data.jb, so the page was stored enciphered.
    EXPECT_EQ(std::string::npos, DataBytes().find("page 1")) << "stored enciphered at first";
    f.CheckBoxPassword->click();
    EXPECT_FALSE(f.MMenuPassword->isChecked());
    EXPECT_EQ("", f.ws.password);
    EXPECT_TRUE(f.Modified());
    f.UpdateButton->click();
    // After unticking, the body appended by Update holds the plain text.
    EXPECT_NE(std::string::npos, DataBytes().find("page 1")) << "the new body is plain on disk";
    PageInfo info;
    EXPECT_EQ("page 1", StoredText(1, &info));
    EXPECT_EQ("", info.password);
}

TEST_F(ProtectionTest, UnlockingInAQuerySkipsAPageWithoutTheTerms) {
    // Pages 1 and 3 are protected, and only page 3 contains "walrus", yet the query lists pages 1,
    // 2 and 3.
    WritePages(4, {{1, "pass"}, {3, "pass"}},
               {"zero", "one locked", "two plain", "three locked walrus"});
    TMainForm& f = StartQuietly();
    // With highlighting on, unlocking a page in the query checks it for the search terms.
    f.NoHighlight = false;  // a search that highlights its terms
    f.OpenQuery("walrus", {PageIdOf(1), PageIdOf(2), PageIdOf(3)}, "walrus");
    ASSERT_TRUE(f.PwLocked());
    Unlock("PASS");
    // Page 1, now readable, has no "walrus", so the form moves on to the query's next page, page
    // 2, at place 2.
    EXPECT_EQ("2", f.EditRecNum->text()) << "page 1 holds no term: skipped forward";
    EXPECT_EQ(2, f.QueryPos);
    EXPECT_FALSE(f.PwLocked());
    f.ButtonUp->click();
    ASSERT_TRUE(f.PwLocked());
    Unlock("pass");
    EXPECT_EQ("3", f.EditRecNum->text()) << "page 3 holds the term: it stays";
    // The term on page 3 is left selected.
    EXPECT_EQ("walrus", f.EditBox->textCursor().selectedText());
}

TEST_F(ProtectionTest, SecurityDialogAcceptsOnlyTheExpectedPassword) {
    WritePages(1, {});
    StartQuietly();
    // The dialog is built directly with the test's dialogs, so its wrong-password message can be
    // expected.
    protect::TEnterPasswordForm dialog(dialogs, form.get());
    EXPECT_EQ("Quorvane Security", dialog.windowTitle());
    EXPECT_EQ("Pressing this button will leave this page out of the export/print",
              dialog.Button2->toolTip());
    // The expected password is upper case. "secrets" fails on its extra letter, while "SeCrEt"
    // matches ignoring case.
    dialog.ExpectedPassword = "SECRET";
    dialog.PNLabel->setText("Page 4");
    dialog.show();
    dialogs.Expect(kWrongSecurity);
    QTest::keyClicks(dialog.EditPassword, "secrets");
    EXPECT_EQ("secrets", dialog.EditPassword->text());
    dialog.Button1->click();
    EXPECT_TRUE(dialogs.Done());
    EXPECT_TRUE(dialog.isVisible());
    // The field is emptied after a wrong password, after acceptance, and again when the dialog is
    // shown.
    EXPECT_EQ("", dialog.EditPassword->text());
    QTest::keyClicks(dialog.EditPassword, "SeCrEt");
    dialog.Button1->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ("", dialog.EditPassword->text());

    dialog.show();
    EXPECT_EQ("", dialog.EditPassword->text());
    // Button2 closes the dialog as Rejected.
    dialog.Button2->click();
    EXPECT_EQ(QDialog::Rejected, dialog.result());
}

// Cancel clicked on one showing must not leave the focus on Cancel for the next: the password
// typed then, with Enter, has to reach the password field.
TEST_F(ProtectionTest, SecurityDialogTakesThePasswordEveryTimeItIsShown) {
    WritePages(1, {});
    StartQuietly();
    protect::TEnterPasswordForm dialog(dialogs, form.get());
    dialog.ExpectedPassword = "SECRET";
    // Showing, activating and waiting makes keyboard focus real, so focusWidget() reports where
    // typing would go.
    auto showAndActivate = [&dialog] {
        dialog.show();
        dialog.activateWindow();
        return QTest::qWaitForWindowActive(&dialog);
    };
    ASSERT_TRUE(showAndActivate());
    EXPECT_EQ(dialog.EditPassword, QApplication::focusWidget());
    // A mouse click on Cancel moves focus to that button. The next showing must still put focus in
    // the password field.
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    ASSERT_FALSE(dialog.isVisible());
    ASSERT_EQ(QDialog::Rejected, dialog.result());

    ASSERT_TRUE(showAndActivate());
    EXPECT_EQ(dialog.EditPassword, QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), "Secret");
    // Return in the password field accepts the dialog without a click on OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_TRUE(dialogs.Done()) << "no message about a wrong password";
}

TEST_F(ProtectionTest, ProductionSecurityDialogIsModalAndSaysWhetherThePasswordWasTyped) {
    WritePages(1, {});
    StartQuietly();
    // The production QtDialogs with its own forms, not the test's dialogs.
    ui::QtDialogs qt;
    qt.CreateForms(form.get());
    ASSERT_NE(nullptr, qt.EnterPasswordForm);
    auto answer = [&](const QString& typed, bool ok) {
        // A zero-delay timer fires once the event loop runs again, which is inside the modal loop
        // opened by AskPagePassword. That is how the lambda checks and answers the dialog while it
        // is open.
        QTimer::singleShot(0, form.get(), [&qt, typed, ok] {
            protect::TEnterPasswordForm* d = qt.EnterPasswordForm;
            EXPECT_TRUE(d->isModal());
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ("", d->EditPassword->text()) << "cleared on show";
            d->EditPassword->setText(typed);
            (ok ? d->Button1 : d->Button2)->click();
        });
    };
    answer("Secret", true);
    // OK with a matching password, typed in different case, returns true, and the label shows the
    // page text passed in.
    EXPECT_TRUE(qt.AskPagePassword(form.get(), "Page 3", "SECRET"));
    EXPECT_EQ("Page 3", qt.EnterPasswordForm->PNLabel->text());
    answer("Secret", false);
    EXPECT_FALSE(qt.AskPagePassword(form.get(), "Page 4", "SECRET"))
        << "Cancel leaves the page out";
}

TEST(PasswordText, ComparesIgnoringTheCaseOfAsciiLettersOnly) {
    EXPECT_TRUE(protect::PasswordMatches("sEcReT", "Secret"));
    EXPECT_FALSE(protect::PasswordMatches("secret", "secrets"));
    // Both sides use non-ASCII letters. The third call fails because those letters differ only in
    // case, while the fourth passes because its non-ASCII letters match and only the middle ASCII
    // letter differs in case.
    EXPECT_FALSE(protect::PasswordMatches(QString::fromUtf8("\xc3\xa9t\xc3\xa9"), "\xc9T\xc9"))
        << "letters outside a-z keep their case";
    EXPECT_TRUE(protect::PasswordMatches(QString::fromUtf8("\xc3\xa9T\xc3\xa9"), "\xe9t\xe9"));
}

}  // namespace
}  // namespace jb::test
