// Import from the window: the dialog, several files, the DOS record import, the start-up
// import, the messages for files that cannot be imported, and the same pages as the command
// line's import.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "datasets/dataset_commands.h"
#include "datasets/progress_form.h"
#include "editor/rtf_bridge.h"
#include "richtext/richtext.h"
#include "store/dataset_paths.h"
#include "store/index_file.h"
#include "transfer/import_commands.h"
#include "transfer/outside_tools.h"
#include "transfer/page_cutter.h"
#include "transfer/transfer_commands.h"
#include "workspace/main_form_fixture.h"

namespace jb::test {
namespace {

using workspace::TMainForm;

// The warning the DOS record import shows before it asks for a file. The DOS test answers it once
// with Cancel, which must leave the data set as it was, and once with Ok, after which the file
// request follows.
const QString kDosWarning =
    "This function imports files that were exported from Jotterbase for DOS by exporting as records; This operation "
    "will fail unless the file is delimited by tilde ~ characters.";

std::string Lines(int from, int to, const std::string& word = "line") {
    std::string text;
    for (int i = from; i <= to; ++i) text += word + " " + std::to_string(i) + "\n";
    return text;
}

class ImportWindowTest : public MainFormTest {
protected:
    // A reminder question and a template would both show on a page a user adds.
    TMainForm& StartWithTemplate() {
        // Writes the template before the start, so that a later Add shows "TEMPLATE TEXT" and the
        // tests can tell it apart from an imported page.
        WriteFileBytes(dir.File("normal.tp"), richtext::RtfFromPlainText("TEMPLATE TEXT [~]"));
        WriteSettings("[Remind]\r\nOnNoDateAlready=0\r\n");
        MakePages(1);
        return Start();
    }
    // Writes the bytes under the test directory and returns the full path as a QString, the form a
    // file dialog answers with.
    QString File(const std::string& name, const std::string& bytes) {
        WriteFileBytes(dir.File(name), bytes);
        return QString::fromStdString(dir.File(name));
    }
    // Every page's plain text, from `first` on.
    std::vector<std::string> Texts(int first, const std::string& dataSet = {}) {
        // Reads the page count again on each pass. With first = 1, the page made by MakePages(1)
        // is skipped and only imported pages are returned.
        std::vector<std::string> texts;
        for (int n = first; n < PageCount(dataSet); ++n) texts.push_back(StoredText(n, nullptr, dataSet));
        return texts;
    }
};

TEST_F(ImportWindowTest, TwoFilesBecomePagesOf150LinesWithoutTemplateOrReminderQuestion) {
    TMainForm& f = StartWithTemplate();
    const QString a = File("a.txt", Lines(1, 301));
    const QString b = File("b.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b walrus\\b0  words\\par}");
    dialogs.ExpectOpenFilesOfType({a, b}, 3);
    f.ImportButton->click();
    ASSERT_EQ(1u, dialogs.typedOpenRequests.size());
    EXPECT_EQ("Select a file to import:", dialogs.typedOpenRequests[0].caption);
    EXPECT_EQ((QStringList{"All supported files (*.rtf *.txt *.htm *.html *.md *.markdown)", "Rich Text Format (*.rtf)",
                           "Plain Text format (*.txt)", "HTML Document (*.htm *.html)", "Markdown (*.md *.markdown)"}),
              dialogs.typedOpenRequests[0].filters);
    // The dialog is asked to open with the first filter, "All supported files", selected.
    EXPECT_EQ(0, dialogs.typedOpenRequests[0].selected) << "all supported files";
    const std::vector<std::string> texts = Texts(1);
    ASSERT_EQ(4u, texts.size()) << "three pages of a.txt (HTML chosen, but .txt is text), one of b.rtf";
    // The stored page lacks its last newline, so one is added before it is compared with Lines.
    EXPECT_EQ(Lines(1, 150), texts[0] + "\n");
    EXPECT_EQ(Lines(151, 300), texts[1] + "\n");
    EXPECT_EQ("line 301", texts[2]);
    EXPECT_EQ("walrus words", texts[3]);
    EXPECT_FALSE(f.ws.importInProgress);
    EXPECT_FALSE(f.DataSets->ProgressForm->isVisible());
    EXPECT_EQ(nullptr, QApplication::overrideCursor()) << "the hourglass is gone";
    // Page 0 from MakePages plus four imported pages numbered 1 to 4, so the last one is page 4.
    EXPECT_EQ(4, f.ws.pageNumber) << "the last imported page is on screen";
    EXPECT_FALSE(f.Modified());
    EXPECT_TRUE(dialogs.shown.empty()) << "no reminder question, no other message";
    // Imported pages are indexed as Update indexes them.
    SaveIndex(f.indexList, f.ws.dataSet);
    const std::string index = ReadFileBytes(dir.File("data.idx"));
    EXPECT_NE(std::string::npos, index.find("\nwalrus=")) << "indexed as Update indexes";

    // The menu item and its key reach the same command; a new Add still takes the template.
    dialogs.ExpectOpenFilesOfType({}, 0);
    f.MMenuImport->trigger();
    f.AddButton->click();
    EXPECT_TRUE(EditorText().startsWith("TEMPLATE TEXT")) << EditorText().toStdString();
}

TEST_F(ImportWindowTest, TheUnsavedPageIsSettledBeforeTheImportAsTheUserWouldHaveIt) {
    TMainForm& f = StartWithTemplate();
    f.EditBox->moveCursor(QTextCursor::End);
    Type(" edited");
    // The answers are queued in the order the import asks. First come the file request and the
    // question about saving the edited page, answered Yes. Then comes the reminder question of
    // that save, answered No.
    dialogs.ExpectOpenFilesOfType({File("one.txt", "imported\n")}, 1);
    dialogs.Expect("You have not saved the changes (updated) the current record. Do you wish to do so now?",
                   ui::kButtonYes);
    dialogs.Expect("This page has no reminder-date set. Do you wish to add one?", ui::kButtonNo);
    f.ImportButton->click();
    // Page 0 is written with the typed text before the imported page is added after it as page 1.
    EXPECT_EQ("page 0 edited", StoredText(0)) << "the user's page is written, with its own questions";
    EXPECT_EQ("imported", StoredText(1));
    EXPECT_EQ(0, f.EditBox->textCursor().position()) << "the new page shows from its start";
    EXPECT_TRUE(dialogs.Done());
}

TEST_F(ImportWindowTest, FilesThatCannotBeImportedSaySoAndKeepWhatCameBefore) {
    TMainForm& f = StartWithTemplate();
    const QString good = File("good.txt", "kept page\n");
    // Each case puts a bad file between two copies of good.txt. Type 1 is the RTF filter and type
    // 0 is all supported files, as in the filter list checked above.
    const struct {
        QString file;
        int type;
        QString message;
    } cases[] = {
        {QString::fromStdString(dir.File("missing.txt")), 1,
         "The file you have selected does not exist. Please try again"},
        {File("binary.txt", std::string("a\0b", 3)), 1,
         QString("The file %1 is not a text, RTF, HTML or Markdown file.").arg(QString::fromStdString(dir.File("binary.txt")))},
        {File("picture.png", std::string("\x89PNG\0\0", 6)), 0,
         QString("The file %1 is not a text, RTF, HTML or Markdown file.").arg(QString::fromStdString(dir.File("picture.png")))},
        {File("fake.rtf", "not rich text"), 1,
         "An error occured whilst openning the file. If the error persists, please try converting the file to Rich "
         "Text (.RTF) format, and try again."},
        {File("empty.txt", ""), 1, QString("The file %1 holds no text: no page was made from it.")
                                       .arg(QString::fromStdString(dir.File("empty.txt")))},
    };
    // Counted once before the loop and then raised by what each case should add. Every case builds
    // on the pages of the cases before it.
    int pages = PageCount();
    for (const auto& c : cases) {
        dialogs.ExpectOpenFilesOfType({good, c.file, good}, c.type);
        dialogs.Expect(c.message);
        f.ImportButton->click();
        // A refused file ends the import: the first good.txt is kept and the second is never read,
        // so one page is added. The empty file only warns, so both good.txt copies become pages,
        // two in all.
        const bool stops = !c.message.contains("holds no text");
        pages += stops ? 1 : 2;
        EXPECT_EQ(pages, PageCount()) << c.file.toStdString() << ": the file before it stays"
                                      << (stops ? ", the one after it waits" : ", the one after it follows");
        EXPECT_FALSE(f.ws.importInProgress);
    }
}

// Under "All supported files" each file is read as its extension says, and the default type of
// the settings takes a file whose extension says nothing; a type filter the user picks decides.
TEST_F(ImportWindowTest, TheExtensionSaysWhatAFileIsUnlessATypeIsChosen) {
    // The import's default type and the skipped template come from the settings. The reminder
    // setting keeps any question from showing, so dialogs.shown stays empty at the end.
    WriteSettings("[Import]\r\nFileType=2\r\n[Template]\r\nDef=none\r\n[Remind]\r\nOnNoDateAlready=0\r\n");
    MakePages(1);
    TMainForm& f = Start();
    const std::string html = "<p><b>walrus</b> words</p>";
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("w\0\xE9\0\n\0x\0", 8);
    const struct {
        QString file;
        int filter;  // 0 all supported files, else the type before it
        std::string text;
    } cases[] = {
        {File("a.html", html), 0, "walrus words"},
        {File("b.MD", "# Walrus\n\n*words*\n"), 0, "Walrus\nwords"},
        {File("c.markdown", "*words*\n"), 0, "words"},
        {File("u16.txt", utf16), 0, "w\xC3\xA9\nx"},
        {File("notes.data", html), 0, "walrus words"},  // the settings' default type: HTML
        {File("d.html", html), 2, html},                 // "Plain Text format" chosen
        {File("e.htm", "{\\rtf1 rich}"), 1, "rich"},   // "Rich Text Format" chosen
    };
    // Each case imports one file and checks only the newest page, whose index is PageCount() - 1.
    for (const auto& c : cases) {
        dialogs.ExpectOpenFilesOfType({c.file}, c.filter);
        f.ImportButton->click();
        EXPECT_EQ(c.text, StoredText(PageCount() - 1)) << c.file.toStdString();
    }
    // The page from MakePages(1) plus one page for each of the seven cases.
    EXPECT_EQ(8, PageCount());
    EXPECT_TRUE(dialogs.shown.empty()) << "nothing refused";
}

TEST_F(ImportWindowTest, AFileNamedAtStartUpIsReadAsItsExtensionSays) {
    WriteSettings("[Template]\r\nDef=none\r\n");
    MakePages(1);
    WriteFileBytes(dir.File("notes.md"), "# Walrus\n\n*words*\n");
    // The file path is given as a start-up argument, so the import runs without a file dialog.
    Start({QString::fromStdString(dir.File("notes.md"))});
    ASSERT_EQ(2, PageCount());
    EXPECT_EQ("Walrus\nwords", StoredText(1));
}

TEST_F(ImportWindowTest, DosRecordsBecomeOnePageEach) {
    TMainForm& f = StartWithTemplate();
    // A line holding only "~" ends a record. "second ~ record" and "~ " (with a trailing space) do
    // not, so they stay inside the second record. The 200 plain lines that follow have no tilde
    // line for a long stretch.
    const QString file = File("export.dos", "first record\nmore\n~\nsecond ~ record\n~ \nstill second\n~\n" +
                                                Lines(1, 200) + "~\n");
    // Cancel answers the warning, so no file is requested and the page count stays at 1.
    dialogs.Expect(kDosWarning, ui::kButtonCancel);
    f.ImportDOSJotterbasefile1->trigger();
    EXPECT_EQ(1, PageCount()) << "Cancel stops";
    dialogs.Expect(kDosWarning, ui::kButtonOk);
    dialogs.ExpectOpenFilesOfType({file}, 0);
    f.ImportDOSJotterbasefile1->trigger();
    // The file request for DOS records offers one filter, which matches every file.
    EXPECT_EQ(QStringList{"DOS Jotterbase Record exports (*)"}, dialogs.typedOpenRequests.back().filters);
    const std::vector<std::string> texts = Texts(1);
    ASSERT_EQ(4u, texts.size());
    EXPECT_EQ("first record\nmore\n", texts[0]);
    EXPECT_EQ("second ~ record\n~ \nstill second\n", texts[1]);
    EXPECT_EQ(Lines(1, 151), texts[2] + "\n") << "151 lines when no tilde line comes in 150";
    EXPECT_EQ(Lines(152, 200), texts[3]);
}

TEST_F(ImportWindowTest, AFileNamedAtStartUpIsImportedEvenOverALockedPage) {
    // Page 0 is written with the password "abc". The settings then browse to it at start-up, so
    // the window opens on a locked page.
    ASSERT_EQ(0u, store.WritePage(DataSet(), 0, "abc", false, false, PageIdOf(0),
                                  richtext::RtfFromPlainText("secret"), 0, 44000));
    WriteSettings("[BrowseTo]\r\nLastPage=0\r\nPageNum=0\r\n[Template]\r\nDef=none\r\n");
    WriteFileBytes(dir.File("my notes.txt"), "from the command line\n");
    // The path "my notes.txt" has a space and arrives as two arguments. The file exists only under
    // the joined name, so the import must put the two back together with a space.
    TMainForm& f = Start({QString::fromStdString(dir.Path() + "my"), "notes.txt"});
    EXPECT_EQ(2, PageCount());
    EXPECT_EQ("from the command line", StoredText(1));
    PageInfo info;
    // The empty substring always compares equal. The call is there to fill info with page 0's
    // record fields.
    EXPECT_EQ("", StoredText(0, &info).substr(0, 0));
    EXPECT_EQ("abc", info.password) << "the locked page is left as it was";
    EXPECT_FALSE(f.PwLocked());
}

TEST_F(ImportWindowTest, TheWindowAndTheCommandLineMakeTheSamePages) {
    TMainForm& f = StartWithTemplate();
    std::string long_paragraph;
    // A single paragraph of 400 words with no newline inside it. Both importers must split or keep
    // it the same way.
    for (int i = 0; i < 400; ++i) long_paragraph += "walrus" + std::to_string(i) + " ";
    const QString text = File("t.txt", Lines(1, 120) + long_paragraph + "\n" + Lines(121, 260));
    const QString rich =
        File("r.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\\qc\\f0\\fs28\\i tilted\\i0  words\\par plain}");
    dialogs.ExpectOpenFilesOfType({text, rich}, 0);
    f.ImportButton->click();
    const std::string cliData = dir.File("cli.jb");
    // The standard error is joined to the output, so a failure message shows in the assertion
    // text.
    const std::string said = CommandOutput(std::string(JB_CLI_PATH) + " import --data " + cliData + " " +
                                           text.toStdString() + " " + rich.toStdString() + " 2>&1");
    // The window's data set also holds page 0 from the start, so it has one page more than the
    // command line's new data set.
    ASSERT_EQ(PageCount() - 1, PageCount(cliData)) << said;
    for (int n = 1; n < PageCount(); ++n) {
        PageInfo windowInfo, cliInfo;
        std::string windowBody, cliBody;
        ASSERT_EQ(0u, store.ReadPageBody(DataSet(), n, windowInfo, windowBody));
        ASSERT_EQ(0u, store.ReadPageBody(cliData, n - 1, cliInfo, cliBody));
        EXPECT_EQ(windowBody, cliBody) << "page " << n;
        // The command line prints each page's number and ID separated by a tab. The window's page
        // n matches its page n - 1.
        EXPECT_NE(std::string::npos, said.find(std::to_string(n - 1) + "\t" + cliInfo.id)) << said;
    }
    // The same words point at the same pages.
    SaveIndex(f.indexList, f.ws.dataSet);
    // Turns each "word=ID" index line into "word@number", numbering pages from first. This lets
    // window page 1 and command-line page 0 both count as 0. Entries for IDs outside the range,
    // such as the window's page 0, are dropped. A trailing carriage return is removed first, for
    // files with CRLF line ends.
    auto entries = [](const std::string& indexFile, const std::string& dataSet, int first) {
        PageStore pages;
        std::map<std::string, int> numbers;
        for (int n = first; n < pages.PageCount(dataSet); ++n) numbers[pages.PageIdAt(dataSet, n)] = n - first;
        std::multiset<std::string> out;
        std::istringstream lines(ReadFileBytes(indexFile));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            auto page = numbers.find(line.substr(eq + 1));
            if (page != numbers.end()) out.insert(line.substr(0, eq) + "@" + std::to_string(page->second));
        }
        return out;
    };
    const auto windowEntries = entries(dir.File("data.idx"), DataSet(), 1);
    EXPECT_FALSE(windowEntries.empty());
    EXPECT_EQ(windowEntries, entries(dir.File("cli.idx"), cliData, 0));
}

// The window's import as it was before its pages were stored in batches, page by page through
// the window: Add, load the piece into the editor, Update.
void LiteralImport(TMainForm& f, const std::string& bytes, transfer::FileKind kind, bool dosRecords) {
    std::unique_ptr<transfer::ParagraphSource> source = transfer::OpenImportSource(bytes, kind);
    ASSERT_TRUE(source);
    // The flag stays raised for every Add and Update of the loop. It is lowered only after the
    // cursor moves to the start, the state the batch import must also leave.
    f.ws.importInProgress = true;
    // The index is loaded only if it is not already, so Update's entries go into the same list
    // that ResultOf reads back.
    if (!f.indexList.Loaded()) LoadIndex(f.indexList, f.ws.dataSet);
    transfer::PageCutter cutter(*source, dosRecords);
    std::string rtf;
    while (cutter.NextPiece(rtf)) {
        f.AddButtonClick();
        editor::LoadRtf(*f.EditBox->document(), rtf);
        const int before = f.store.PageCount(f.ws.dataSet);
        f.UpdateButtonClick();
        // Each Update must add exactly one page. A piece that replaced a page or was dropped would
        // fail here, not later in the comparison.
        ASSERT_EQ(before + 1, f.store.PageCount(f.ws.dataSet));
    }
    f.EditBox->moveCursor(QTextCursor::Start);
    f.ws.importInProgress = false;
}

// What an import left: each page's stored body and record fields but its ID and its words in
// the index (in the file and in the window's list), and the window's page.
struct ImportResult {
    std::vector<std::string> pages;
    std::multiset<std::string> fileEntries;
    std::multiset<std::string> listEntries;
    std::string shown;
    // The defaulted comparison checks all four fields, so the two imports must agree on every one.
    friend bool operator==(const ImportResult&, const ImportResult&) = default;
};

// IDs differ between two imports, so each page string leaves the ID out. Index entries name their
// page by its number instead, and an ID with no page becomes "@?". The window's state is gathered
// into one string, with "none" when no stored page is shown.
ImportResult ResultOf(TMainForm& f, const std::string& dataSet) {
    ImportResult result;
    PageStore pages;
    std::map<std::string, int> numbers;
    const auto records = pages.ReadAllHeaders(dataSet);
    for (std::size_t n = 0; n < records.size(); ++n) {
        PageInfo info;
        std::string body;
        EXPECT_EQ(0u, pages.ReadPageBody(dataSet, static_cast<int>(n), info, body));
        std::ostringstream page;
        // The start and end offsets are included, so the bodies must match in their stored bytes
        // and in where they lie in the data file, not only in their text.
        page << n << " created " << info.created << " reminder " << info.reminder << " modified " << info.modified
             << " start " << records[n].start << " end " << records[n].end << " password " << info.password << ": "
             << body;
        result.pages.push_back(page.str());
        numbers[records[n].Id()] = static_cast<int>(n);
    }
    auto byNumber = [&](const std::string& entry, std::multiset<std::string>& out) {
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos) return;
        auto page = numbers.find(entry.substr(eq + 1));
        out.insert(entry.substr(0, eq) + "@" + (page == numbers.end() ? "?" : std::to_string(page->second)));
    };
    std::istringstream lines(ReadFileBytes(CompanionPath(dataSet, ".idx")));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        byNumber(line, result.fileEntries);
    }
    // std::as_const selects the const overload of Entries for the walk over the window's index
    // list.
    std::as_const(f.indexList).Entries().ForEach([&](std::string_view entry) { byNumber(std::string(entry), result.listEntries); });
    std::ostringstream shown;
    shown << "page " << f.ws.pageNumber << " box " << f.EditRecNum->text().toStdString() << " ID "
          << (f.ws.pageId.empty() ? "none" : std::to_string(numbers[f.ws.pageId])) << " created " << f.ws.created
          << " modified " << f.Modified() << " reminder " << f.StoredReminderValue() << " caption "
          << f.windowTitle().toStdString() << " text " << editor::EditorPlainText(*f.EditBox->document()).toStdString() << " rtf "
          << editor::SaveRtf(*f.EditBox->document());
    result.shown = shown.str();
    return result;
}

// Pages stored a batch at a time are the pages the window made one at a time: the same bodies
// (in the editor's default font of the settings), dates and reminders of a new page, index
// entries, and the same last page left on screen, for files of many batches and of one page.
TEST_F(ImportWindowTest, BatchesStoreWhatTheWindowStoredPageByPage) {
    std::string many;
    // 12000 lines cut at 150 lines a page make 80 pages. Every seventh line (i % 7 == 0) has
    // different words, so the index holds more than one kind of entry.
    for (int i = 0; i < 12000; ++i) many += "walrus " + std::to_string(i) + (i % 7 ? " oyster\n" : " carpenter cabbage\n");
    std::string dos;
    // 90 records, each ending at a "~" line. Every third record (i % 3 == 0) has an extra line
    // before its tilde.
    for (int i = 0; i < 90; ++i) dos += "record " + std::to_string(i) + " kings\n" + (i % 3 ? "~\n" : "sealing wax\n~\n");
    const std::string rich = "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\\f0\\b bold\\b0  words\\par plain}";
    struct Case {
        const char* name;
        std::string bytes;
        transfer::FileKind kind;
        bool dos;
    };
    const std::vector<Case> cases = {{"80 pages of text", many, transfer::FileKind::kPlainText, false},
                                     {"90 DOS records", dos, transfer::FileKind::kPlainText, true},
                                     {"one rich-text page", rich, transfer::FileKind::kRichText, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportResult results[2];
        // Pass 0 uses the batch import and pass 1 the page-by-page import. Both start from the
        // same settings and the same two pages.
        for (int literal = 0; literal < 2; ++literal) {
            // The window is closed and the data, header and index files are removed, so the second
            // pass does not see the pages of the first.
            form.reset();
            for (const char* name : {"data.jb", "data.hd", "data.idx"}) std::filesystem::remove(dir.File(name));
            WriteSettings("[Remind]\r\nOnNoDateAlready=0\r\n?=1\r\nHowFarDef=3\r\n[Template]\r\nDef=none\r\n"
                          "[Font]\r\nName=Courier New\r\nSize=13\r\nBold=1\r\n");
            MakePages(2);
            TMainForm& f = Start();
            if (literal) {
                LiteralImport(f, c.bytes, c.kind, c.dos);
            } else {
                const QString file = File(c.kind == transfer::FileKind::kRichText ? "in.rtf" : "in.txt", c.bytes);
                // Type 0 is passed for rich text and 1 for plain text, marked as chosen so the
                // extension of in.txt or in.rtf does not decide the type.
                f.Transfer->Import->ImportFiles({file}, c.kind == transfer::FileKind::kRichText ? 0 : 1,
                                                transfer::TypeChoice::kChosen, c.dos);
            }
            results[literal] = ResultOf(f, DataSet());
        }
        // More than the two starting pages, so the comparison below covers pages the batch import
        // actually made.
        EXPECT_GT(results[0].pages.size(), 2u);
        EXPECT_EQ(results[1].pages, results[0].pages);
        EXPECT_EQ(results[1].fileEntries, results[0].fileEntries);
        EXPECT_EQ(results[1].listEntries, results[0].listEntries);
        EXPECT_EQ(results[1].shown, results[0].shown);
    }
}

}  // namespace
}  // namespace jb::test
