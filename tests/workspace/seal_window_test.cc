// Sealed pages in the window: the Seal dialog's answers, the locked panel asking for the
// passphrase, writes that keep the page sealed, export and print, and no word of a sealed page
// in any file after each of them.

#include <QAction>
#include <QFile>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include "datasets/index_rebuild.h"
#include "protect/password_forms.h"
#include "protect/seal_forms.h"
#include "protect/sealed_page.h"
#include "protect/word_on_disk.h"
#include "richtext/richtext.h"
#include "spelling/spell_check_form.h"
#include "spelling/spelling_commands.h"
#include "transfer/export_forms.h"
#include "transfer/page_choice_box.h"
#include "transfer/print_form.h"
#include "transfer/transfer_commands.h"
#include "workspace/main_form_fixture.h"

namespace jb::test {
namespace {

using workspace::TMainForm;

constexpr const char* kWord = "Zorbulent";  // in no default file of the program
const std::string kPassphrase = "Mellon Friend 1954";
const QString kRemove = "Are you sure you wish to remove this page from the database?";

class SealWindowTest : public MainFormTest {
  protected:
    SealWindowTest() {
        // Keys derived by the dozen: the cheapest cost libsodium takes. Pages keep their own.
        saved_ = protect::SealParamsForNewPages();
        protect::SetSealParamsForNewPages({1, 8});
        const char* old = std::getenv("TMPDIR");
        oldTmp_ = old ? old : "";
        hadTmp_ = old != nullptr;
        ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    }
    ~SealWindowTest() override {
        protect::SetSealParamsForNewPages(saved_);
        if (hadTmp_)
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // Page 0 open, page 1 sealed with kPassphrase holding kWord, page 2 open.
    void WritePages() {
        const std::string texts[] = {"page 0", std::string("account ") + kWord + " 4711", "page 2"};
        const protect::SealKey key = protect::SealKey::Derive(kPassphrase, {1, 8});
        for (int i = 0; i < 3; ++i) {
            std::string password;
            std::string rtf = richtext::RtfFromPlainText(texts[i]);
            if (i == 1) {
                protect::SealedWrite sealed = protect::SealForStore(key, PageIdOf(i), rtf);
                password = sealed.password;
                rtf = sealed.text;
            }
            ASSERT_EQ(0u, store.WritePage(DataSet(), i, password, false, false, PageIdOf(i), rtf, 0, 44000 + i));
        }
    }
    TMainForm& StartQuietly() {
        WriteSettings("[Remind]\r\nOnNoDateAlready=2\r\n[Template]\r\nDef=none\r\n");
        return Start();
    }
    void GoTo(int n) {
        form->EditRecNum->setText(QString::number(n));
        form->GoButton->click();
    }
    void Unlock(const std::string& passphrase) {
        QTest::keyClicks(form->EditPw, QString::fromStdString(passphrase));
        form->PwButton->click();
    }
    // Whether stored page n is sealed, and its text when `passphrase` opens it.
    std::optional<std::string> OpenStored(int n, const std::string& passphrase, bool* sealed = nullptr) {
        PageInfo info;
        std::string body;
        EXPECT_EQ(0u, store.ReadPageBody(DataSet(), n, info, body));
        if (sealed) *sealed = protect::IsSealedPage(info.password, body);
        auto opened = protect::OpenSealedPage(passphrase, info.id, info.password, body);
        if (!opened) return std::nullopt;
        return richtext::PlainTextOf(opened->View());
    }
    std::vector<std::string> Leaks() {
        std::vector<std::string> all = FilesHolding(dir.Path(), kWord);  // the data set's and program folder
        for (const std::string& f : FilesHolding(tmp.Path(), kWord)) all.push_back(f);
        return all;
    }

    TempDir out;  // where exports and printouts go: made before the temporary folder changes
    TempDir tmp;

  private:
    protect::SealParams saved_;
    std::string oldTmp_;
    bool hadTmp_ = false;
};

TEST_F(SealWindowTest, ASealedPageShowsLockedAndOpensWithItsPassphraseOnly) {
    WritePages();
    TMainForm& f = StartQuietly();
    GoTo(1);
    ASSERT_TRUE(f.PwLocked());
    EXPECT_TRUE(f.SealedLocked());
    EXPECT_EQ("Sealed Page", f.PasswordPanel->findChild<QLabel*>("PwTitle")->text());
    EXPECT_EQ("Enter Passphrase:", f.PasswordPanel->findChild<QLabel*>("PwPrompt")->text());
    EXPECT_EQ("", EditorText());
    EXPECT_FALSE(f.UpdateButton->isEnabled());
    EXPECT_FALSE(f.MMenuSeal->isEnabled()) << "no command may change a locked page";
    EXPECT_FALSE(f.ZapButton->isEnabled());

    for (const std::string& wrong : {std::string("mellon friend 1954"), std::string("Mellon Friend 195"),
                                     kPassphrase + " "}) {
        dialogs.Expect(protect::kWrongPassphraseMessage);
        Unlock(wrong);
        EXPECT_TRUE(f.PwLocked()) << wrong;
        EXPECT_EQ("", EditorText());
        EXPECT_EQ("", f.EditPw->text());
    }
    Unlock(kPassphrase);
    EXPECT_FALSE(f.PwLocked());
    EXPECT_EQ(QString("account ") + kWord + " 4711", EditorText());
    EXPECT_TRUE(f.MMenuSeal->isChecked());
    EXPECT_TRUE(f.CheckBoxPassword->isChecked());
    EXPECT_FALSE(f.Modified());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.File("data.tpm"))));
    // Shown again, the page is locked and Sealed... unmarked: its key is gone.
    GoTo(1);
    EXPECT_TRUE(f.SealedLocked());
    EXPECT_FALSE(f.ws.seal);
    EXPECT_FALSE(f.MMenuSeal->isChecked());

    // Leaving it wipes the key: coming back locks it again.
    GoTo(0);
    EXPECT_FALSE(f.ws.seal);
    GoTo(1);
    EXPECT_TRUE(f.SealedLocked());
    // An old protected page still shows the password panel.
    form.reset();
    ASSERT_EQ(0u, store.WritePage(DataSet(), 2, "abc", false, false, PageIdOf(2),
                                  richtext::RtfFromPlainText("old kind"), 0, 44002));
    TMainForm& g = StartQuietly();
    GoTo(2);
    EXPECT_TRUE(g.PwLocked());
    EXPECT_FALSE(g.SealedLocked());
    EXPECT_EQ("Protected Page", g.PasswordPanel->findChild<QLabel*>("PwTitle")->text());
    QTest::keyClicks(g.EditPw, "ABC");
    g.PwButton->click();
    EXPECT_EQ("old kind", EditorText());
}

TEST_F(SealWindowTest, SealChangeAndRemoveThroughTheSealDialog) {
    WritePages();
    TMainForm& f = StartQuietly();
    GoTo(0);
    dialogs.ExpectSeal({ui::SealAnswer::Action::kSeal, "first passphrase"});
    f.MMenuSeal->trigger();
    ASSERT_EQ(std::vector<bool>{false}, dialogs.sealRequests);
    EXPECT_TRUE(f.MMenuSeal->isChecked());
    EXPECT_TRUE(f.CheckBoxPassword->isChecked());
    EXPECT_FALSE(f.PwForm->isVisible()) << "sealing is no password to set";
    EXPECT_TRUE(f.Modified());
    dialogs.Expect(protect::kEarlierTextAfterSealQuestion, ui::kButtonNo);  // it was stored in clear
    ASSERT_TRUE(f.UpdateButtonClick());
    bool sealed = false;
    EXPECT_EQ(OpenStored(0, "first passphrase", &sealed), "page 0");
    EXPECT_TRUE(sealed);

    // A new passphrase: the old one opens the page no more.
    dialogs.ExpectSeal({ui::SealAnswer::Action::kSeal, "second passphrase"});
    f.MMenuSeal->trigger();
    EXPECT_EQ((std::vector<bool>{false, true}), dialogs.sealRequests);
    Type("more ");
    ASSERT_TRUE(f.UpdateButtonClick());
    EXPECT_FALSE(OpenStored(0, "first passphrase"));
    EXPECT_EQ(OpenStored(0, "second passphrase"), "more page 0");

    // Cancel changes nothing; removing the seal stores the page in clear.
    dialogs.ExpectSeal({});
    f.MMenuSeal->trigger();
    EXPECT_TRUE(f.MMenuSeal->isChecked());
    EXPECT_FALSE(f.Modified());
    dialogs.ExpectSeal({ui::SealAnswer::Action::kRemove, {}});
    f.MMenuSeal->trigger();
    EXPECT_FALSE(f.MMenuSeal->isChecked());
    EXPECT_FALSE(f.CheckBoxPassword->isChecked());
    ASSERT_TRUE(f.UpdateButtonClick());
    PageInfo info;
    EXPECT_EQ("more page 0", StoredText(0, &info));
    EXPECT_EQ("", info.password);

    // A password-protected page becomes a sealed one.
    form.reset();
    ASSERT_EQ(0u, store.WritePage(DataSet(), 2, "abc", false, false, PageIdOf(2),
                                  richtext::RtfFromPlainText("was protected"), 0, 44002));
    TMainForm& g = StartQuietly();
    GoTo(2);
    QTest::keyClicks(g.EditPw, "abc");
    g.PwButton->click();
    dialogs.ExpectSeal({ui::SealAnswer::Action::kSeal, "third passphrase"});
    g.MMenuSeal->trigger();
    dialogs.Expect(protect::kEarlierTextAfterSealQuestion, ui::kButtonNo);  // its password was no secret
    ASSERT_TRUE(g.UpdateButtonClick());
    PageInfo converted;
    StoredText(2, &converted);
    EXPECT_NE("abc", converted.password);
    EXPECT_EQ(OpenStored(2, "third passphrase", &sealed), "was protected");
    EXPECT_TRUE(sealed);
    // Unticking the password box of a sealed page removes the seal too.
    g.CheckBoxPassword->click();
    EXPECT_FALSE(g.ws.seal);
    ASSERT_TRUE(g.UpdateButtonClick());
    EXPECT_EQ("was protected", StoredText(2, &converted));
    EXPECT_EQ("", converted.password);
}

// The data file only grows and the index only gains words: a page sealed after it was stored
// in clear leaves its earlier text behind until a pack and a rebuild, which the first write of
// the sealed page offers.
TEST_F(SealWindowTest, SealingAStoredPageOffersThePackThatLeavesNoEarlierText) {
    WritePages();
    TMainForm& f = StartQuietly();
    // Page 0 and page 2 get a word each, stored in clear, then are sealed; the pack is declined
    // for the first and taken for the second.
    const std::string words[] = {"Quillfeather", "Marrowdine"};
    const int pages[] = {0, 2};
    for (int i = 0; i < 2; ++i) {
        const bool pack = i == 1;
        SCOPED_TRACE(words[i]);
        GoTo(pages[i]);
        Type(QString::fromStdString(words[i] + " "));
        ASSERT_TRUE(f.UpdateButtonClick());
        dialogs.ExpectSeal({ui::SealAnswer::Action::kSeal, "a long passphrase"});
        f.MMenuSeal->trigger();
        desktop.calls.clear();
        dialogs.Expect(protect::kEarlierTextAfterSealQuestion, pack ? ui::kButtonYes : ui::kButtonNo);
        ASSERT_TRUE(f.UpdateButtonClick());
        EXPECT_TRUE(dialogs.Done());
        EXPECT_EQ(OpenStored(pages[i], "a long passphrase"), words[i] + " page " + std::to_string(pages[i]));
        EXPECT_FALSE(FilesHolding(dir.Path(), words[i]).empty()) << "the index keeps it until the rebuild";
        if (!pack) {
            EXPECT_EQ(std::vector<QString>(), desktop.calls);
            continue;
        }
        EXPECT_EQ(std::string::npos, ReadFileBytes(DataSet()).find(words[i])) << "packed";
        ASSERT_EQ(std::vector<QString>{"start " + QString::fromStdString(dir.File("IndexBld") + " " + DataSet())},
                  desktop.calls);
    }
    RebuildIndex(DataSet());  // what the rebuild program does
    for (const std::string& word : words) EXPECT_EQ(std::vector<std::string>(), FilesHolding(dir.Path(), word)) << word;

    // Written again, or sealed under a new passphrase, the page asks no more: its stored copy is
    // sealed already.
    Type("more ");
    ASSERT_TRUE(f.UpdateButtonClick());
    dialogs.ExpectSeal({ui::SealAnswer::Action::kSeal, "another long passphrase"});
    f.MMenuSeal->trigger();
    ASSERT_TRUE(f.UpdateButtonClick());
    EXPECT_TRUE(dialogs.Done());
}

TEST_F(SealWindowTest, TheSealFormChecksItsFields) {
    EnsureApplication();
    struct Case {
        QString first, second;
        QString message;  // empty: accepted
    } cases[] = {
        {"ten chars!", "ten chars!", {}},
        {"nine char", "nine char", "A passphrase has at least 10 characters."},
        {"Long Enough passphrase", "long enough passphrase", "You must enter the same passphrase twice to seal the page."},
        {QString::fromUtf8("caf\xc3\xa9 \xd0\xb4\xd0\xb0 spaces"), QString::fromUtf8("caf\xc3\xa9 \xd0\xb4\xd0\xb0 spaces"), {}},
    };
    for (const Case& c : cases) {
        protect::TSealForm form(dialogs, nullptr, false);
        EXPECT_FALSE(form.RemoveButton->isVisibleTo(&form));
        EXPECT_NE(form.Warning->text().indexOf("Nobody can recover a forgotten passphrase"), -1);
        form.Passphrase1->setText(c.first);
        form.Passphrase2->setText(c.second);
        if (!c.message.isEmpty()) dialogs.Expect(c.message);
        form.OkClick();
        if (c.message.isEmpty()) {
            EXPECT_EQ(form.result(), QDialog::Accepted);
            EXPECT_EQ(form.Answer().action, ui::SealAnswer::Action::kSeal);
            EXPECT_EQ(form.Answer().passphrase, c.first.toUtf8().toStdString());
            EXPECT_EQ(form.Passphrase1->text(), "");
        } else {
            EXPECT_NE(form.result(), QDialog::Accepted);
        }
    }
    protect::TSealForm sealed(dialogs, nullptr, true);
    EXPECT_TRUE(sealed.RemoveButton->isVisibleTo(&sealed));
    sealed.RemoveClick();
    EXPECT_EQ(sealed.Answer().action, ui::SealAnswer::Action::kRemove);
}

TEST_F(SealWindowTest, ASealedPageGivesNoWordToATemplateOrTheUserDictionary) {
    WriteFileBytes(dir.File("British English.Lexicon"),
                   "/usr/share/hunspell/en_GB.aff,/usr/share/hunspell/en_GB.dic\r\n");
    WritePages();
    TMainForm& f = StartQuietly();
    GoTo(1);
    Unlock(kPassphrase);
    Type("recieve ");
    dialogs.Expect("A sealed page cannot be saved as a template: a template is stored in clear.");
    f.Saveastemplate1->trigger();
    bool shown = false;
    bool addEnabled = true;
    f.Spelling->runCheckDialog = [&](spelling::TSpellCheckForm& d) {
        shown = true;
        addEnabled = d.AddWordButton->isEnabled();
    };
    f.CheckSpellingButton->click();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(addEnabled) << "no word of a sealed page goes into the user dictionary";
    EXPECT_EQ(Leaks(), std::vector<std::string>());
    // An open page keeps both.
    dialogs.Expect(QString(), ui::kButtonNo);  // the unsaved changes of the sealed page
    GoTo(0);
    Type("recieve ");
    f.Spelling->runCheckDialog = [&](spelling::TSpellCheckForm& d) { addEnabled = d.AddWordButton->isEnabled(); };
    f.CheckSpellingButton->click();
    EXPECT_TRUE(addEnabled);
}

TEST_F(SealWindowTest, NoFileHoldsASealedPagesWordsAfterAnyCommand) {
    WritePages();
    TMainForm& f = StartQuietly();
    auto expectNoLeak = [&](const char* after) { EXPECT_EQ(Leaks(), std::vector<std::string>()) << "after " << after; };
    expectNoLeak("start");
    GoTo(1);
    expectNoLeak("showing the locked page");
    Unlock(kPassphrase);
    expectNoLeak("opening it");
    Type("typed ");
    ASSERT_TRUE(f.UpdateButtonClick());
    expectNoLeak("Update");
    EXPECT_EQ(OpenStored(1, kPassphrase), std::string("typed account ") + kWord + " 4711");
    if (FileExists(dir.File("data.idx"))) {
        EXPECT_EQ(std::string::npos, ReadFileBytes(dir.File("data.idx")).find("typed")) << "no word of it indexed";
    }

    // Export and print of a range with the passphrase, and without it.
    transfer::TExportForm1& export1 = *f.Transfer->ExportForm1;
    transfer::TExportForm2& export2 = *f.Transfer->ExportForm2;
    for (bool given : {false, true}) {
        f.ExportButton->click();
        export1.Button1->click();
        export2.Choice->RRange->setChecked(true);
        export2.Choice->EditFrom->setValue(0);
        export2.Choice->EditTo->setValue(2);
        dialogs.ExpectPagePassphrase(given ? std::optional<std::string>(kPassphrase) : std::nullopt);
        const std::string file = out.File(given ? "with.rtf" : "without.rtf");
        dialogs.ExpectSaveFileOfType(QString::fromStdString(file), 0);
        export2.Button1->click();
        expectNoLeak(given ? "export with the passphrase" : "export without it");
        const std::string text = richtext::PlainTextOf(ReadFileBytes(file));
        EXPECT_EQ(given, text.find(kWord) != std::string::npos) << text;
        EXPECT_NE(std::string::npos, text.find("page 2")) << text;
    }
    EXPECT_EQ((std::vector<QString>{"Page number 1 is sealed.", "Page number 1 is sealed."}), dialogs.passphraseRequests);
    transfer::TPrintForm1& print = *f.Transfer->PrintForm1;
    f.PrintButton->click();
    print.Choice->RRange->setChecked(true);
    print.Choice->EditFrom->setValue(1);
    print.Choice->EditTo->setValue(1);
    dialogs.ExpectPagePassphrase(kPassphrase);
    dialogs.ExpectPrinter(QString::fromStdString(out.File("print.pdf")));
    print.Button1->click();
    expectNoLeak("print to PDF");
    EXPECT_GT(ReadFileBytes(out.File("print.pdf")).size(), 0u);

    // Zap and restore move the sealed body as it is: it opens in its new place.
    GoTo(1);
    Unlock(kPassphrase);
    dialogs.Expect(kRemove, ui::kButtonYes);
    f.ZapButton->click();
    expectNoLeak("Zap");
    EXPECT_EQ(2, PageCount());
    PageInfo info;
    std::string body;
    ASSERT_EQ(0u, store.ReadPageBody(dir.File("%data.jb"), 0, info, body));
    EXPECT_EQ(PageIdOf(1), info.id);
    auto moved = protect::OpenSealedPage(kPassphrase, info.id, info.password, body);
    ASSERT_TRUE(moved);
    EXPECT_NE(std::string::npos, moved->View().find(kWord));
    EXPECT_TRUE(dialogs.Done());
}

}  // namespace
}  // namespace jb::test
