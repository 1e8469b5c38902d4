// jotterbase-cli and sealed pages: add --seal, show and dump with the passphrase, list, export,
// and the proof that no file ever holds a sealed page's words.

#include <gtest/gtest.h>

#include <string>

#include "app/cli_run.h"
#include "protect/word_on_disk.h"
#include "store/page_store.h"
#include "support/temp_dir.h"

namespace jb::test {
namespace {

constexpr const char* kWord = "Quillibrant";  // in no default file of the program

struct SealedDataSet {
    TempDir dir;
    // The runs get this folder as TMPDIR, so any temporary file they write lands where Leaks
    // looks.
    TempDir tmp;  // the runs' temporary folder
    std::string dataSet = dir.File("notes.jb");
    std::string passphrase = dir.File("pass");
    // The wrong passphrase differs from the right one only in the case of two letters.
    std::string wrong = dir.File("wrong");

    SealedDataSet() {
        WriteFileBytes(passphrase, "Correct Horse battery\n");
        WriteFileBytes(wrong, "correct horse battery\n");
    }
    CliRun Run(const std::string& arguments, const std::string& input = "") const {
        return Cli(arguments + " --data " + dataSet, input, "TMPDIR=" + tmp.Path());
    }
    // The order fixes the page numbers the tests use: 0 open, 1 sealed and 2 protected by
    // password.
    void AddPages() const {
        ASSERT_EQ(Run("add", "an open page\n").exitCode, 0);
        ASSERT_EQ(Run("add --seal --passphrase-file " + passphrase,
                      std::string("account ") + kWord + " 4711\nsecond line\n").exitCode, 0);
        ASSERT_EQ(Run("add --password abc", "an old protected page\n").exitCode, 0);
    }
    // The files of the data set's folder, the temporary folder and the program folder that
    // hold the sealed page's word.
    std::vector<std::string> Leaks() const {
        std::vector<std::string> all = FilesHolding(dir.Path(), kWord);
        for (const std::string& f : FilesHolding(tmp.Path(), kWord)) all.push_back(f);
        for (const std::string& f : FilesHolding(JB_PROGRAM_DIR_DEFAULT, kWord)) all.push_back(f);
        return all;
    }
};

TEST(CliSeal, ShowAndDumpNeedThePassphrase) {
    SealedDataSet s;
    s.AddPages();
    struct Case {
        std::string arguments;
        int exitCode;
        std::string out;  // found in standard output
        std::string err;  // found in standard error
    } cases[] = {
        {"show 1", 1, "", "page 1 is sealed: give its passphrase with --passphrase-file F"},
        {"show 1 --password abc", 1, "", "page 1 is sealed"},
        {"show 1 --passphrase-file " + s.wrong, 1, "", "page 1: wrong passphrase, or the page is damaged"},
        {"show 1 --passphrase-file " + s.passphrase, 0, std::string("account ") + kWord + " 4711\nsecond line\n", ""},
        {"dump 1 --passphrase-file " + s.passphrase, 0, "{\\rtf1", ""},
        {"show 1 --passphrase-file " + s.dir.File("missing"), 1, "", "cannot read the passphrase file"},
        {"show 2 --password abc", 0, "an old protected page", ""},
        {"show 0", 0, "an open page", ""},
    };
    for (const Case& c : cases) {
        CliRun run = s.Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.err;
        // An empty expected string is found at position 0 of any output, so "" in a case means
        // that stream is not checked.
        EXPECT_NE(run.out.find(c.out), std::string::npos) << c.arguments << "\n" << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << "\n" << run.err;
        // A refused show or dump must not print the sealed word at all.
        if (c.exitCode != 0) {
            EXPECT_EQ(run.out.find(kWord), std::string::npos) << c.arguments;
        }
    }
    CliRun list = s.Run("list");
    EXPECT_NE(list.out.find("\trw\topen\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\trw\tsealed\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\trw\tprotected\n"), std::string::npos) << list.out;
    CliRun json = s.Run("list --json");
    EXPECT_NE(json.out.find("\"protected\":true,\"sealed\":true"), std::string::npos) << json.out;
}

TEST(CliSeal, AddRefusesWhatCannotSeal) {
    SealedDataSet s;
    // "nine char" is nine characters before the newline, which is refused as too short.
    WriteFileBytes(s.dir.File("short"), "nine char\n");
    const std::string cases[] = {
        "add --seal --passphrase-file " + s.dir.File("short"),            // too short
        "add --seal",                                                    // no terminal, no file
        "add --seal --password abc --passphrase-file " + s.passphrase,   // both kinds
        "add --passphrase-file " + s.passphrase,                         // a passphrase without --seal
        "add --seal --passphrase " + s.passphrase,                       // no such option
    };
    for (const std::string& arguments : cases) {
        CliRun run = s.Run(arguments, "text\n");
        EXPECT_NE(run.exitCode, 0) << arguments;
        EXPECT_FALSE(run.err.empty()) << arguments;
    }
    // None of the refused adds may have written a page.
    EXPECT_EQ(PageStore().PageCount(s.dataSet), 0);
}

TEST(CliSeal, DamageAnywhereInTheBodyIsRefused) {
    SealedDataSet s;
    s.AddPages();
    PageStore store;
    const HeaderRecord sealed = store.ReadAllHeaders(s.dataSet).at(1);
    std::string data = ReadFileBytes(s.dataSet);
    // A byte of the base64 lines, in the middle of the body.
    const std::size_t at = static_cast<std::size_t>(sealed.start + (sealed.end - sealed.start) / 2);
    // Flipping the lowest bit of a single byte must be enough for the page to be refused.
    data[at] = static_cast<char>(data[at] ^ 0x01);
    WriteFileBytes(s.dataSet, data);
    CliRun run = s.Run("show 1 --passphrase-file " + s.passphrase);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("wrong passphrase, or the page is damaged"), std::string::npos) << run.err;
}

TEST(CliSeal, ExportTakesThePassphraseFromAFile) {
    SealedDataSet s;
    s.AddPages();
    TempDir out;
    // Without a passphrase the export still succeeds; the sealed page is left out, and the
    // protected page 2 opens with its password.
    CliRun without = s.Run("export --range 0-2 -o " + out.File("without.txt") + " --password 2=abc");
    EXPECT_EQ(without.exitCode, 0) << without.err;
    EXPECT_NE(without.err.find("page 1 is sealed and left out; give its passphrase with --passphrase 1=FILE"),
              std::string::npos)
        << without.err;
    EXPECT_EQ(ReadFileBytes(out.File("without.txt")).find(kWord), std::string::npos);
    // With the wrong passphrase the export must not write the sealed word either.
    CliRun wrong = s.Run("export --page 1 -o " + out.File("wrong.txt") + " --passphrase 1=" + s.wrong);
    EXPECT_NE(wrong.err.find("wrong passphrase, or the page is damaged"), std::string::npos) << wrong.err;
    EXPECT_EQ(ReadFileBytes(out.File("wrong.txt")).find(kWord), std::string::npos);
    CliRun with = s.Run("export --range 0-2 -o " + out.File("with.txt") + " --passphrase 1=" + s.passphrase);
    EXPECT_EQ(with.exitCode, 0) << with.err;
    const std::string text = ReadFileBytes(out.File("with.txt"));
    EXPECT_NE(text.find(std::string("account ") + kWord + " 4711"), std::string::npos) << text;
    // The text export marks where each page's record begins.
    EXPECT_NE(text.find("---Record Number 1 begins---"), std::string::npos) << text;
}

TEST(CliSeal, NoFileHoldsASealedPagesWords) {
    SealedDataSet s;
    s.AddPages();
    EXPECT_EQ(s.Leaks(), std::vector<std::string>()) << "after add";
    TempDir out;
    // Each step is followed by a search of the folders for the sealed word; a step may fail
    // without breaking the test, so long as nothing leaks.
    const std::string steps[] = {
        "show 1 --passphrase-file " + s.passphrase,
        "dump 1 --passphrase-file " + s.passphrase,
        "list",
        std::string("search ") + kWord,
        "reindex",
        "export --page 1 -o " + out.File("a.rtf"),
        "export --page 1 -o " + out.File("b.pdf") + " --passphrase 1=" + s.passphrase,
        "export --range 0-2 -o " + out.File("c.odt") + " --passphrase 1=" + s.passphrase,
        "zap 1",
        "restore 0",  // back from the deleted pages, as the last page
        "pack",
        "check --repair",
    };
    for (const std::string& step : steps) {
        CliRun run = s.Run(step);
        EXPECT_EQ(s.Leaks(), std::vector<std::string>()) << "after " << step << "\n" << run.err;
    }
    CliRun search = s.Run(std::string("search ") + kWord);
    // A result line would contain a tab, so output without one means the search found nothing.
    EXPECT_EQ(search.out.find("\t"), std::string::npos) << "a search found the sealed page: " << search.out;
    // The page came back from the deleted pages with its ID, and still opens.
    CliRun shown = s.Run("show 2 --passphrase-file " + s.passphrase);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find(kWord), std::string::npos);
    // The rename also takes the deleted pages along, and the folders are searched once more
    // afterward.
    CliRun renamed = s.Run("rename " + s.dir.File("other.jb"));
    EXPECT_EQ(renamed.exitCode, 0) << renamed.err;
    EXPECT_EQ(s.Leaks(), std::vector<std::string>()) << "after rename";
}

}  // namespace
}  // namespace jb::test
