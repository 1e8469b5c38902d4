// jotterbase-cli run as a program on real data sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "app/cli_run.h"
#include "store/page_store.h"
#include "support/temp_dir.h"

namespace jb::test {
namespace {

// Writes four pages straight through PageStore, one for each state that list shows: open,
// protected by a password, read-only, and deleted.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Dates are day counts with the time of day as a fraction, so (14*60+30)/1440 adds 14:30.
        // List prints this reminder as 2026-12-14T14:30:00 and the creation day 46360 as
        // 2026-12-04.
        const double created = 46360, reminder = 46370 + (14 * 60 + 30) / 1440.0;
        ASSERT_EQ(store.WritePage(dataSet, 0, "", false, false, "0000000A", "{\\rtf1 open page}", 0, created), 0u);
        // "Abc" becomes the page's password; later cases open the page with "abc" and "ABC", so
        // letter case is ignored.
        ASSERT_EQ(store.WritePage(dataSet, 1, "Abc", false, false, "0000000B", "{\\rtf1 hidden}", reminder, created), 0u);
        // This page shows as ro in list, yet dump 2 still prints its body.
        ASSERT_EQ(store.WritePage(dataSet, 2, "", false, true, "0000000C", "{\\rtf1 fixed}", 0, created), 0u);
        // This page shows as deleted in list, is refused by dump, and is the one record that purge
        // removes.
        ASSERT_EQ(store.WritePage(dataSet, 3, "", true, false, "0000000D", "{\\rtf1 gone}", 0, created), 0u);
    }

    std::string Data() const { return " --data " + dataSet; }

    TempDir dir;
    // Every page written in SetUp takes this clock time as its modification date, listed as
    // 2026-12-10, six days after its creation date.
    FixedClock clock{46366.5};
    PageStore store{FileSystem::Default(), clock};
    std::string dataSet = dir.File("data.jb");
};

TEST_F(CliTest, ListShowsEveryPageWithItsAttributes) {
    CliRun r = Cli("list" + Data());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The columns are number, ID, created, modified, reminder or "-", state (rw, ro, deleted or
    // damaged), and protected or open.
    EXPECT_EQ(r.out,
              "0\t0000000A\t2026-12-04\t2026-12-10\t-\trw\topen\n"
              "1\t0000000B\t2026-12-04\t2026-12-10\t2026-12-14T14:30:00\trw\tprotected\n"
              "2\t0000000C\t2026-12-04\t2026-12-10\t-\tro\topen\n"
              "3\t0000000D\t2026-12-04\t2026-12-10\t-\tdeleted\topen\n");
    CliRun json = Cli("list --json" + Data());
    // The JSON form puts one object on each line, so finding page 1's whole line checks all its
    // fields at once, with protected and sealed as booleans.
    EXPECT_NE(json.out.find("{\"number\":1,\"id\":\"0000000B\",\"created\":\"2026-12-04\",\"modified\":\"2026-12-10\","
                            "\"reminder\":\"2026-12-14T14:30:00\",\"state\":\"rw\",\"protected\":true,\"sealed\":false}\n"),
              std::string::npos)
        << json.out;
}

TEST_F(CliTest, DumpPrintsTheStoredBodyAndDeciphersWithThePassword) {
    struct Case {
        std::string arguments;
        int exitCode;
        std::string out;
        std::string errPart;
    } cases[] = {
        {"dump 0", 0, "{\\rtf1 open page}", ""},
        {"dump 2", 0, "{\\rtf1 fixed}", ""},
        {"dump 1 --password abc", 0, "{\\rtf1 hidden}", ""},  // letter case does not matter
        {"dump 1", 1, "", "protected"},
        {"dump 1 --password wrong", 1, "", "wrong password"},
        {"dump 3", 1, "", "deleted"},
        {"dump 9", 1, "", "There is no page 9"},
        {"dump x", 1, "", "not a page number"},
    };
    // For the successful cases errPart is empty, and finding an empty string always succeeds, so
    // only the failing cases really check standard error.
    for (const auto& c : cases) {
        CliRun r = Cli(c.arguments + Data());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.arguments;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << c.arguments << ": " << r.err;
    }
}

// The steps build on each other. Info counts four pages, purge drops the deleted page 3, and pack
// rewrites the files. The protected page must still decipher after both.
TEST_F(CliTest, InfoPurgeAndPack) {
    CliRun info = Cli("info" + Data());
    EXPECT_NE(info.out.find("pages:\t4\n"), std::string::npos) << info.out;
    CliRun purge = Cli("purge" + Data());
    EXPECT_EQ(purge.exitCode, 0);
    EXPECT_NE(purge.out.find("Removed 1 deleted page record(s); 3 page(s) remain."), std::string::npos) << purge.out;
    CliRun pack = Cli("pack" + Data());
    EXPECT_EQ(pack.exitCode, 0) << pack.err;
    // Counted through the test's own PageStore rather than the CLI, so the packed files are
    // checked as the store reads them.
    EXPECT_EQ(store.PageCount(dataSet), 3);
    EXPECT_EQ(Cli("dump 1 --password ABC" + Data()).out, "{\\rtf1 hidden}");
}

TEST_F(CliTest, ADamagedDataSetIsReportedNotCrashedOn) {
    std::string header = ReadFileBytes(dir.File("data.hd"));
    header[48 * 2 + 36] = static_cast<char>(0x7f);  // page 2 ends far past the data file
    WriteFileBytes(dir.File("data.hd"), header);
    // A damaged page makes list exit 1, yet list still prints every row, marking page 2 as damaged
    // and naming it on standard error.
    CliRun list = Cli("list" + Data());
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_NE(list.out.find("2\t0000000C\t2026-12-04\t2026-12-10\t-\tdamaged\topen\n"), std::string::npos) << list.out;
    EXPECT_NE(list.err.find("Page 2 is damaged"), std::string::npos) << list.err;
    CliRun dump = Cli("dump 2" + Data());
    EXPECT_EQ(dump.exitCode, 1);
    EXPECT_NE(dump.err.find("Page 2 is damaged"), std::string::npos);
    // The damage is confined to page 2, so page 0 still dumps normally.
    EXPECT_EQ(Cli("dump 0" + Data()).out, "{\\rtf1 open page}");
}

TEST_F(CliTest, APackStoppedBetweenItsRenamesIsUndoneBeforeTheCommandRuns) {
    // What a stop after the data file was replaced, before the header file was, leaves behind:
    // the packed data file with the old header file, the old data file under ".jbo" and the
    // packed header file as ".hd1".
    const std::string oldData = ReadFileBytes(dataSet), oldHeader = ReadFileBytes(dir.File("data.hd"));
    // Packs for real, so data.hd holds the packed header. The next three writes then rebuild by
    // hand the half-finished state described above.
    ASSERT_EQ(store.PackDataSet(dataSet), 0u);
    WriteFileBytes(dir.File("data.hd1"), ReadFileBytes(dir.File("data.hd")));
    WriteFileBytes(dir.File("data.hd"), oldHeader);
    WriteFileBytes(dir.File("data.jbo"), oldData);
    // Any command first settles a stopped pack, so here dump finds the pair of files already
    // repaired and reads page 2 from it.
    CliRun dump = Cli("dump 2" + Data());
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(dump.out, "{\\rtf1 fixed}");
    // The data file is the unpacked one again, so the stopped pack is undone rather than
    // completed.
    EXPECT_EQ(ReadFileBytes(dataSet), oldData);
    EXPECT_FALSE(FileExists(dir.File("data.jbo")));
    EXPECT_FALSE(FileExists(dir.File("data.hd1")));
}

// Usage mistakes exit 2: no command, or an unknown one. --help exits 0 and prints the command's
// usage on standard output.
TEST_F(CliTest, UsageErrors) {
    EXPECT_EQ(Cli("").exitCode, 2);
    EXPECT_EQ(Cli("frobnicate").exitCode, 2);
    CliRun help = Cli("dump --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("dump N"), std::string::npos);
    // After the command, --data with no value exits 1, while before the command the same mistake
    // exits 2, as the data-option test shows.
    EXPECT_EQ(Cli("list --data").exitCode, 1);
    // A path that holds no data set is said to, and nothing is made there; only add makes one.
    for (const char* command : {"info", "list", "search cat", "pack", "purge", "reindex", "zap 0", "rename x"}) {
        // none.jb never exists. Every command listed must say there is no data set there and exit
        // 1.
        CliRun none = Cli(std::string(command) + " --data " + dir.File("none.jb"));
        EXPECT_EQ(1, none.exitCode) << command;
        EXPECT_NE(std::string::npos, none.err.find("no data set here")) << command << ": " << none.err;
    }
    // Both the data file and its header companion are checked, since opening the set could have
    // made either one.
    EXPECT_FALSE(FileExists(dir.File("none.jb")));
    EXPECT_FALSE(FileExists(dir.File("none.hd")));
}

// Every file of a folder, name and bytes.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
    // Keyed by file name, so two snapshots are equal only when the same files hold the same bytes.
    // The directory iterator does not descend into subfolders.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    return files;
}

// A mistyped option or a word too many must stop a command before it does anything: a page
// added without its mistyped --password would be stored open.
TEST_F(CliTest, EveryCommandRefusesAnOptionItDoesNotKnowAndAStrayWord) {
    // Gives the import cases an input file that exists, so they fail on their option and not on a
    // missing file.
    WriteFileBytes(dir.File("in.txt"), "imported words\n");
    ASSERT_EQ(0, Cli("zap 2" + Data()).exitCode);  // so that restore has deleted pages to work on
    const struct {
        const char* command;
        std::string arguments;
    } cases[] = {
        {"info", "--bogus"},
        {"info", "stray"},
        {"list", "--jsn"},
        {"list", "stray"},
        {"dump", "0 --bogus"},
        {"dump", "0 1"},
        {"show", "0 --rtff"},
        {"show", "0 -v"},
        {"add", "--pasword hunter2"},
        {"add", "--read-only stray"},
        {"search", "open --bogus"},
        {"search", "open page"},
        {"reindex", "--bogus"},
        {"reindex", "stray"},
        {"zap", "0 --bogus"},
        {"zap", "0 1"},
        {"restore", "0 --bogus"},
        {"restore", "0 1"},
        {"rename", dir.File("new") + " --bogus"},
        {"rename", dir.File("new") + " stray"},
        {"purge", "--bogus"},
        {"purge", "stray"},
        {"pack", "--bogus"},
        {"pack", "stray"},
        {"export", "--page 0 -o " + dir.File("out.txt") + " --bogus"},
        {"export", "--page 0 -o " + dir.File("out.txt") + " stray"},
        {"import", dir.File("in.txt") + " --doss"},
        {"import", dir.File("in.txt") + " --type=txt --bogus"},
        {"check", "--repare"},
        {"check", "stray"},
    };
    // The snapshot is taken after the setup writes above, so any later change in the folder comes
    // from a refused command.
    const std::map<std::string, std::string> before = FolderFiles(dir.Path());
    for (const auto& c : cases) {
        const std::string arguments = std::string(c.command) + " " + c.arguments + Data();
        SCOPED_TRACE(arguments);
        // Standard input carries text, so commands that read a password or page text from it have
        // something to read. Even so, a refused command must write nothing.
        const CliRun run = Cli(arguments, "secret\n");
        // Each refusal is a usage error: exit 2, nothing on standard output, the bad word named,
        // and the command's usage printed.
        EXPECT_EQ(2, run.exitCode);
        EXPECT_EQ("", run.out);
        EXPECT_NE(std::string::npos, run.err.find("is not an option of " + std::string(c.command))) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("usage: jotterbase-cli " + std::string(c.command))) << run.err;
        // Compared after each case, so a command that wrote anything is caught under its own
        // trace.
        EXPECT_TRUE(before == FolderFiles(dir.Path())) << "nothing is written";
    }
}

// --data may stand before the command as well as after it, with the same meaning.
TEST_F(CliTest, TheDataOptionBeforeOrAfterTheCommand) {
    // other.jb is never made. It serves both as a data set that is not there and as a second,
    // conflicting --data.
    const std::string other = dir.File("other.jb");
    const struct {
        std::string arguments;
        int exitCode;
        const char* inOut;  // expected in the output (exit 0) or the errors
    } cases[] = {
        {"--data " + dataSet + " info", 0, "pages:\t4\n"},
        {"--data=" + dataSet + " info", 0, "pages:\t4\n"},
        {"info --data " + dataSet, 0, "pages:\t4\n"},
        {"info --data=" + dataSet, 0, "pages:\t4\n"},
        {"--data " + dataSet + " list", 0, "0000000C"},
        {"--data " + dataSet + " dump 0", 0, "open page"},
        {"--data " + other + " info", 1, "no data set here"},
        {"--data " + dataSet + " info --data " + other, 1, "--data is given more than once"},
        {"--data " + dataSet + " --data " + other + " info", 1, "--data is given more than once"},
        {"--data", 2, "--data needs a value"},
        {"--data= info", 2, "--data needs a value"},
        {"--data '' info", 2, "--data needs a value"},
        {"info --data", 1, "--data needs a value"},
        {"info --data=", 1, "--data needs a value"},
        {"add --data ''", 1, "--data needs a value"},
        {"--verbose info", 2, "'--verbose' is not an option that may stand before the command"},
        {"--data " + dataSet + " --help", 0, "commands:"},
        {"--data " + dataSet + " info --help", 0, "usage: jotterbase-cli info"},
    };
    // A missing value before the command exits 2 but after it exits 1. Giving --data twice exits 1
    // wherever the copies stand.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(c.exitCode, run.exitCode) << run.err;
        // The expected fragment is looked for in standard output when the exit code is 0, and in
        // standard error otherwise.
        EXPECT_NE((c.exitCode == 0 ? run.out : run.err).find(c.inOut), std::string::npos) << run.out << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(other)) << "reading a data set creates nothing";
}

// There is no SetUp, so each test starts with no data set; the first add makes notes.jb and its
// companion files.
class CliTextTest : public ::testing::Test {
protected:
    std::string Data() const { return " --data " + dataSet; }
    TempDir dir;
    std::string dataSet = dir.File("notes.jb");
};

TEST_F(CliTextTest, AddedTextComesBackFromShowAndIsIndexed) {
    // The text holds a two-byte UTF-8 é, hyphenated words and a number, to show which words the
    // index keeps.
    const std::string text = "The cat sat on the mat.\nCaf\xC3\xA9 e-mail x-1 2026\n";
    CliRun add = Cli("add" + Data(), text);
    ASSERT_EQ(add.exitCode, 0) << add.err;
    // Add prints the new page's number, a tab and its 8-character ID. The ID is cut out to build
    // the expected index lines.
    EXPECT_EQ(add.out.substr(0, 2), "0\t");
    const std::string id = add.out.substr(2, 8);
    EXPECT_EQ(Cli("show 0" + Data()).out, text);
    // The entries come out lowercased, sorted, one per distinct word, and ended by CRLF. "Café"
    // gives "caf" and "e-mail" gives "email", while "on" and "x-1" give none, and "The" and "the"
    // share one entry.
    EXPECT_EQ(ReadFileBytes(dir.File("notes.idx")),
              "2026=" + id + "\r\ncaf=" + id + "\r\ncat=" + id + "\r\nemail=" + id + "\r\nmat=" + id + "\r\nsat=" + id +
                  "\r\nthe=" + id + "\r\n");
    CliRun rtf = Cli("show 0 --rtf" + Data());
    // --rtf shows the stored body, which add made into RTF from the plain text.
    EXPECT_EQ(rtf.out.substr(0, 5), "{\\rtf");
}

TEST_F(CliTextTest, AddTakesAttributesAndRefusesBadOnes) {
    WriteFileBytes(dir.File("page.rtf"), "{\\rtf1\\ansi {\\b Bold} words}");
    // The file's RTF is stored as given, and then read back in both forms with the password typed
    // in other letter cases.
    CliRun add = Cli("add --file " + dir.File("page.rtf") + " --read-only --password Abc --reminder 2026-12-24T09:30" + Data());
    ASSERT_EQ(add.exitCode, 0) << add.err;
    CliRun list = Cli("list" + Data());
    EXPECT_NE(list.out.find("2026-12-24T09:30:00\tro\tprotected\n"), std::string::npos) << list.out;
    EXPECT_EQ(Cli("show 0 --rtf --password ABC" + Data()).out, "{\\rtf1\\ansi {\\b Bold} words}");
    // Without --rtf, show turns the RTF into plain text: the bold group loses its markup and a
    // newline ends the text.
    EXPECT_EQ(Cli("show 0 --password abc" + Data()).out, "Bold words\n");
    // Each of these makes add fail: a two-letter password, one with spaces, a nine-character one,
    // month 13, a word instead of a date, and a file that is not there.
    for (const char* bad : {"--password ab", "--password 'a b c'", "--password ninechars", "--reminder 2026-13-01T10:00",
                            "--reminder tomorrow", "--file " "/nonexistent/file.txt"}) {
        CliRun r = Cli(std::string("add ") + bad + Data(), "text");
        EXPECT_EQ(r.exitCode, 1) << bad;
        EXPECT_FALSE(r.err.empty()) << bad;
    }
    // The first add is the only page, so none of the refused adds stored anything.
    EXPECT_NE(Cli("info" + Data()).out.find("pages:\t1\n"), std::string::npos);
}

// An index that cannot be written must not make a stored page look unstored: a retry would
// store it twice.
TEST_F(CliTextTest, AnIndexThatCannotBeWrittenLeavesThePageStoredAndSaysHowToMendIt) {
    // A folder stands where the index file should be.
    std::filesystem::create_directory(dir.File("notes.idx"));  // the index file cannot be opened
    const CliRun add = Cli("add" + Data(), "walrus words\n");
    // The page is stored, so add still exits 0 and prints its number and ID. The index failure
    // appears only on standard error, with the reindex command to run.
    EXPECT_EQ(0, add.exitCode);
    ASSERT_EQ("0\t", add.out.substr(0, 2)) << add.out;
    const std::string id = add.out.substr(2, 8);
    EXPECT_NE(std::string::npos, add.err.find("page 0 (ID " + id + ") is stored")) << add.err;
    EXPECT_NE(std::string::npos, add.err.find("jotterbase-cli reindex --data " + dataSet)) << add.err;
    EXPECT_EQ("walrus words\n", Cli("show 0" + Data()).out);
    // Once the folder is gone, reindex writes the index and the page's word becomes searchable.
    std::filesystem::remove(dir.File("notes.idx"));
    ASSERT_EQ(0, Cli("reindex" + Data()).exitCode);
    EXPECT_NE(std::string::npos, Cli("search walrus" + Data()).out.find(id));
}

// Pages added one by one append their entries after the sorted part of the index file; once
// those pass a sixteenth of the file, add merges them in, and the file is sorted whole again.
TEST_F(CliTextTest, AddMergesTheIndexFilesTailOnceItGrowsLong) {
    // These 70000 sorted entries form the sorted part of the index. Each line is 16 characters
    // plus CRLF, 18 bytes, so the file starts at 1,260,000 bytes.
    std::vector<std::string> lines;
    for (int i = 0; i < 70000; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "m%06d=%08X", i, i);
        lines.push_back(line);
    }
    std::string sorted;
    for (const std::string& line : lines) sorted += line + "\r\n";
    WriteFileBytes(dir.File("notes.idx"), sorted);
    // Stores one page of `words` words a<from>, a<from+1> and so on, then records the index lines
    // expected for them under the ID the CLI printed.
    auto add = [&](int words, int from) {
        std::string text;
        for (int w = 0; w < words; ++w) text += "a" + std::to_string(from + w) + " ";
        const CliRun run = Cli("add" + Data(), text);
        EXPECT_EQ(0, run.exitCode) << run.err;
        EXPECT_EQ("", run.err);
        const std::string id = run.out.substr(2, 8);
        for (int w = 0; w < words; ++w) lines.push_back("a" + std::to_string(from + w) + "=" + id);
    };
    add(10, 100000);  // a short tail stays
    const std::string withTail = ReadFileBytes(dir.File("notes.idx"));
    // The sorted part is left byte for byte, with the ten new entries after it.
    EXPECT_EQ(withTail.substr(0, sorted.size()), sorted);
    // Traced: the 6010 tail entries take 108,180 bytes. That is more than a sixteenth of the
    // 1,368,180-byte file, about 85,511 bytes, so this add merges.
    add(6000, 200000);  // past a sixteenth of the file
    // After the merge the whole file is expected in plain byte order, with the "a" entries ahead
    // of the "m" ones.
    std::sort(lines.begin(), lines.end());
    std::string merged;
    for (const std::string& line : lines) merged += line + "\r\n";
    EXPECT_EQ(ReadFileBytes(dir.File("notes.idx")), merged);
}

TEST_F(CliTextTest, ReindexRebuildsTheSameEntriesAndSkipsProtectedPages) {
    Cli("add" + Data(), "alpha beta gamma");
    // The protected page's words enter the index when it is added, but reindex leaves them out.
    Cli("add --password secret" + Data(), "hidden words");
    Cli("add" + Data(), "gamma delta");
    const std::string grown = ReadFileBytes(dir.File("notes.idx"));
    std::filesystem::remove(dir.File("notes.idx"));
    // The index file was removed, so reindex rebuilds it from the pages alone.
    CliRun r = Cli("reindex" + Data());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Indexed 2 of 3 page(s)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 protected page(s) skipped"), std::string::npos) << r.out;
    std::string rebuilt = ReadFileBytes(dir.File("notes.idx"));
    EXPECT_EQ(rebuilt.find("hidden"), std::string::npos);
    EXPECT_NE(grown.find("hidden"), std::string::npos);
    // The last page's word is back, so the rebuild goes on past the skipped protected page.
    EXPECT_NE(rebuilt.find("delta="), std::string::npos);
}

TEST(IndexBld, RebuildsTheActiveDataSetOfItsProgramFolder) {
    TempDir folder;
    // A fresh copy of the program, so the folder it runs from holds only this test's JotBase.ini
    // and data set.
    std::filesystem::copy_file(std::string(JB_INDEXBLD_PATH), folder.File("IndexBld"));
    // Only the file-name part of ActiveData counts: the data set is looked for in the folder.
    WriteFileBytes(folder.File("JotBase.ini"), "[Database]\r\nActiveData=C:\\Elsewhere\\notes.jb\r\n");
    Cli("add --data " + folder.File("notes.jb"), "unusual vocabulary");
    std::filesystem::remove(folder.File("notes.idx"));
    // Run with no arguments, so ActiveData alone names the data set; its output is discarded.
    int status = std::system((folder.File("IndexBld") + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(ReadFileBytes(folder.File("notes.idx")).find("vocabulary="), std::string::npos);
}

// IndexBld in `folder` with `arguments`; its exit code.
int RunIndexBld(const TempDir& folder, const std::string& arguments) {
    const int status =
        std::system((folder.File("IndexBld") + " " + arguments + " >/dev/null 2>&1").c_str());
    // A run ended by a signal gives -1, which no expected exit code matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> FileNamesIn(const TempDir& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename());
    // Sorted, so that two listings compare equal whatever order the directory gives.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(IndexBld, RebuildsTheDataSetItIsGivenOrTheActiveOneWhereverItLies) {
    const struct {
        const char* what;
        bool asArgument;  // else named by ActiveData
    } cases[] = {{"the window's argument", true}, {"ActiveData as a full path", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder, elsewhere;
        std::filesystem::copy_file(std::string(JB_INDEXBLD_PATH), folder.File("IndexBld"));
        const std::string dataSet = elsewhere.File("notes.jb");
        // In the argument case ActiveData names data.jb, which does not exist, so only the
        // argument can lead IndexBld to the data set in the other folder.
        WriteFileBytes(folder.File("JotBase.ini"),
                       "[Database]\r\nActiveData=" +
                           (c.asArgument ? std::string("data.jb") : dataSet) + "\r\n");
        Cli("add --data " + dataSet, "unusual vocabulary");
        std::filesystem::remove(elsewhere.File("notes.idx"));
        const std::vector<std::string> before = FileNamesIn(folder);
        EXPECT_EQ(0, RunIndexBld(folder, c.asArgument ? dataSet : ""));
        EXPECT_NE(ReadFileBytes(elsewhere.File("notes.idx")).find("vocabulary="),
                  std::string::npos);
        // Comparing names before and after the run shows that neither an index nor a data set
        // appeared beside the program.
        EXPECT_EQ(before, FileNamesIn(folder)) << "nothing is made in the program folder";
    }
}

TEST(IndexBld, ADataSetThatIsNotThereIsAnErrorAndMakesNoFile) {
    TempDir folder, elsewhere;
    std::filesystem::copy_file(std::string(JB_INDEXBLD_PATH), folder.File("IndexBld"));
    WriteFileBytes(folder.File("JotBase.ini"),
                   "[Database]\r\nActiveData=" + elsewhere.File("gone.jb") + "\r\n");
    const std::vector<std::string> before = FileNamesIn(folder);
    const struct {
        std::string arguments;
        int exitCode;
    } cases[] = {{"", 1}, {elsewhere.File("gone.jb"), 1}, {"--bogus", 2}, {"a.jb b.jb", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(c.exitCode, RunIndexBld(folder, c.arguments));
        EXPECT_EQ(before, FileNamesIn(folder));
        // The other folder stays empty, so no data set or index is made for the missing one.
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
    }
}

// Without --data the CLI works in the program folder that --folder or JOTTERBASE_FOLDER names,
// made on its first use with the default files of the program's own folder.
TEST(CliProgramFolder, AddAndSearchWorkInTheChosenFolderMadeWithTheDefaultFiles) {
    TempDir scratch;
    const struct {
        std::string environment;
        std::string option;
        // The folder the CLI is expected to use and fill, ending in a slash so file names can be
        // appended.
        std::string folder;
    } cases[] = {
        {"JOTTERBASE_FOLDER=" + scratch.File("named"), "", scratch.File("named/")},
        {"", "--folder " + scratch.File("given"), scratch.File("given/")},
        {"JOTTERBASE_FOLDER=" + scratch.File("loser"), "--folder=" + scratch.File("winner"), scratch.File("winner/")},
    };
    // The program's own default files, which a new folder is filled from; Exclude.lst is compared
    // as one of them.
    const std::string staging = std::string(JB_PROGRAM_DIR_DEFAULT) + "/";
    for (const auto& c : cases) {
        // In the third case --folder wins over JOTTERBASE_FOLDER, so the folder named by the
        // environment is never made.
        CliRun added = Cli(c.option + " add", "a page about zebras", c.environment);
        EXPECT_EQ(added.exitCode, 0) << added.err;
        EXPECT_TRUE(FileExists(c.folder + "data.jb")) << c.folder;
        EXPECT_EQ(ReadFileBytes(c.folder + "Exclude.lst"), ReadFileBytes(staging + "Exclude.lst")) << c.folder;
        // Search is given the same way of choosing the folder, here with the option after the
        // query word.
        CliRun found = Cli("search zebras " + c.option, "", c.environment);
        EXPECT_EQ(found.exitCode, 0) << found.err;
        EXPECT_NE(found.out.find("0\t"), std::string::npos) << found.out;
    }
    EXPECT_FALSE(FileExists(scratch.File("loser")));
}

}  // namespace
}  // namespace jb::test
