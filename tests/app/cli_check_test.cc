// jotterbase-cli check: each kind of damage found in a damaged copy of a small data set, and
// what --repair mends without touching a page.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/cli_run.h"
#include "richtext/richtext.h"
#include "store/dataset_paths.h"
#include "store/index_file.h"
#include "store/page_store.h"
#include "support/temp_dir.h"

namespace jb::test {
namespace {

// Three indexed pages; page 1 protected.
void MakeDataSet(PageStore& store, const std::string& dataSet) {
    // The index is filled in memory beside the pages and saved once after the loop, so the indexed
    // words match the page text exactly.
    IndexList index;
    for (int i = 0; i < 3; ++i) {
        // IDs are seven zeros plus one letter, so pages 0, 1 and 2 get 0000000A, 0000000B and
        // 0000000C.
        const std::string id = "0000000" + std::string(1, static_cast<char>('A' + i));
        // There is no space before the number, so each page holds a word of its own, such as
        // number1 on page 1, which a later search relies on.
        const std::string text = "walrus page number" + std::to_string(i);
        // Only page 1 gets the password "abc", and a zero return is taken as success.
        ASSERT_EQ(0u, store.WritePage(dataSet, i, i == 1 ? "abc" : "", false, false, id,
                                      richtext::RtfFromPlainText(text), 0, 46000));
        AddPageWords(index, dataSet, id, text);
    }
    SaveIndex(index, dataSet);
}

CliRun Check(const std::string& dataSet, const std::string& options = "") {
    return Cli("check --data " + dataSet + " " + options);
}

class CliCheckTest : public ::testing::Test {
protected:
    void SetUp() override { MakeDataSet(store, dataSet); }
    CliRun Check(const std::string& options = "") { return test::Check(dataSet, options); }

    // dir is declared before dataSet, and members initialize in declaration order, so dataSet's
    // initializer can already call dir.File.
    TempDir dir;
    std::string dataSet = dir.File("notes.jb");
    PageStore store;
};

TEST_F(CliCheckTest, ASoundDataSetHasNothingToReport) {
    const CliRun run = Check();
    EXPECT_EQ(0, run.exitCode) << run.out << run.err;
    EXPECT_EQ("No damage found.\n", run.out);
}

TEST(CliCheck, EachKindOfDamageIsFoundAndOnlyTheMendableIsMended) {
    // The store is shared by all cases, while each case below gets its own folder and data set.
    PageStore store;
    struct Case {
        const char* name;
        std::function<void(const std::string& dataSet)> damage;
        std::string finding;  // "kind<TAB>page"
        bool mended;          // by --repair
        bool harmful = true;  // found as damage (exit 1) rather than as harmless
        bool recordCut = false;  // --repair cuts back the damaged page's record (its claim only)
    };
    const std::vector<Case> cases = {
        {"truncated data file",
         [](const std::string& d) { std::filesystem::resize_file(d, std::filesystem::file_size(d) - 10); },
         "outside-data-file\t2", false, true, true},
        {"trailer byte overwritten",
         [](const std::string& d) {
             std::string bytes = ReadFileBytes(d);
             // Only the final byte changes, so the pages' bodies stay readable and only the
             // trailer is missing.
             bytes.back() = 'x';
             WriteFileBytes(d, bytes);
         },
         "no-trailer\t2", false},
        {"two pages with one ID",
         [&](const std::string& d) { store.WritePage(d, 3, "", false, false, "0000000A", "{\\rtf1 copy}", 0, 1); },
         "duplicate-id\t3", false},
        {"a page never indexed",
         [&](const std::string& d) {
             // Page 3 is written without adding its words to the index, so they cannot be searched
             // until --repair mends it.
             store.WritePage(d, 3, "", false, false, "0000000Z", "{\\rtf1 unsearchable words}", 0, 1);
         },
         "unindexed-words\t3", true},
        {"an entry naming no page",
         [](const std::string& d) {
             IndexList index;
             LoadIndex(index, d);
             // No page has ID FFFFFFFF, so this entry names nothing; the case is harmless, and
             // check exits 0 even before --repair.
             index.Entries().Add("ghost=FFFFFFFF");
             SaveIndex(index, d);
         },
         "unknown-ids\t-", true, false},
        {"a leftover work file", [](const std::string& d) { WriteFileBytes(CompanionPath(d, ".tpm"), "x"); },
         "work-file\t-", true, false},
        {"a work file that may hold a protected page in clear",
         [](const std::string& d) { WriteFileBytes(CompanionPath(d, ".t01"), "{\\rtf1 secret}"); },
         "clear-text-file\t-", true},
        {"a page also in the deleted pages (a zap stopped after its copy)",
         [&](const std::string& d) {
             // Page 0 of the counterpart data set takes ID 0000000C, which is page 2 of the main
             // data set, as if a zap had copied the page but not removed it.
             store.WritePage(CounterpartOf(d), 0, "", false, false, "0000000C", "{\\rtf1 copy}", 0, 1);
         },
         "in-counterpart\t2", false},
        {"an interrupted pack",
         [](const std::string& d) { std::filesystem::copy_file(d, CompanionPath(d, ".jbo")); }, "interrupted-pack\t-",
         true},
    };
    for (const Case& c : cases) {
        // A fresh folder per case keeps one case's damage from reaching the next.
        TempDir dir;
        const std::string dataSet = dir.File("notes.jb");
        MakeDataSet(store, dataSet);
        c.damage(dataSet);
        // Both files are read after the damage but before any check, so the comparisons below
        // prove that --repair leaves page bodies and records as they were.
        const std::string bodies = ReadFileBytes(dataSet);
        const std::string records = ReadFileBytes(CompanionPath(dataSet, ".hd"));
        const CliRun found = Check(dataSet);
        EXPECT_EQ(c.harmful ? 1 : 0, found.exitCode) << c.name;
        EXPECT_NE(std::string::npos, found.out.find(c.finding)) << c.name << ":\n" << found.out << found.err;
        const CliRun repaired = Check(dataSet, "--repair");
        // Exit 0 after --repair only for mendable damage; for example, duplicate-id still exits 1.
        EXPECT_EQ(c.mended ? 0 : 1, repaired.exitCode) << c.name << ":\n" << repaired.out;
        EXPECT_EQ(bodies, ReadFileBytes(dataSet)) << c.name << ": --repair never rewrites a page";
        // For the truncated file, --repair may cut the page's record back, so the records file is
        // compared only in the other cases.
        if (!c.recordCut) {
            EXPECT_EQ(records, ReadFileBytes(CompanionPath(dataSet, ".hd"))) << c.name << ": --repair never rewrites a page";
        }
        // A third plain check shows that the repair has lasted and the finding is gone.
        const CliRun after = Check(dataSet);
        EXPECT_EQ(c.mended ? 0 : 1, after.exitCode) << c.name;
        if (c.mended) {
            EXPECT_EQ(std::string::npos, after.out.find(c.finding)) << c.name << ":\n" << after.out;
        }
    }
}

// A damaged end field that claims bytes far past the data file: --repair cuts the claim back
// without growing anything, the page stays damaged, and adding pages goes on as before.
TEST_F(CliCheckTest, AClaimPastTheDataFileIsCutBackAndAddsGoOn) {
    const std::string header = CompanionPath(dataSet, ".hd");
    std::string records = ReadFileBytes(header);
    const std::int32_t claimed = 0x7FFFFFF0;
    // The second record, for page 1, gets an end field far larger than the data file; the offset
    // is one record's size plus the field's offset within a record.
    std::memcpy(records.data() + kHeaderRecordSize + offsetof(HeaderRecord, end), &claimed, sizeof claimed);
    WriteFileBytes(header, records);
    // The size is taken before --repair so the later checks can prove the file was not grown.
    const auto size = std::filesystem::file_size(dataSet);

    const CliRun repaired = Check("--repair");
    EXPECT_EQ(1, repaired.exitCode) << "the page stays damaged";
    EXPECT_NE(std::string::npos, repaired.out.find("repaired: page 1 no longer claims bytes past the data file's end"))
        << repaired.out;
    EXPECT_EQ(size, std::filesystem::file_size(dataSet));
    const HeaderRecord cut = store.ReadAllHeaders(dataSet)[1];
    // The end is cut to within the file, though the page itself stays damaged.
    EXPECT_LE(cut.end, static_cast<std::int32_t>(size));
    const CliRun after = Check();
    // Findings are tab-separated with the page number between tabs, so "\t1\t" is page 1 and no
    // "\t0\t" means page 0 was not harmed.
    EXPECT_NE(std::string::npos, after.out.find("\t1\t")) << after.out;
    EXPECT_EQ(std::string::npos, after.out.find("\t0\t")) << after.out;

    const CliRun added = Cli("add --data " + dataSet, "a new page\n");
    EXPECT_EQ(0, added.exitCode) << added.out << added.err;
    // Growing by less than 1000 bytes shows that the new page was not placed after the old far-off
    // claim.
    EXPECT_LT(std::filesystem::file_size(dataSet), size + 1000);
    // The three pages are numbered 0 to 2, so the new page is page 3.
    EXPECT_NE(std::string::npos, Cli("show 3 --data " + dataSet).out.find("a new page"));
}

TEST_F(CliCheckTest, RepairKeepsTheEntriesOfProtectedPages) {
    // Page 3 is left out of the index, so --repair must index it while keeping the entries of the
    // other pages.
    store.WritePage(dataSet, 3, "", false, false, "0000000Z", "{\\rtf1 unsearchable words}", 0, 1);
    ASSERT_EQ(0, Check("--repair").exitCode);
    // Page 1's text is "walrus page number1", so searching number1 must still find 0000000B, the
    // protected page.
    const CliRun search = Cli("search number1 --data " + dataSet);
    EXPECT_NE(std::string::npos, search.out.find("0000000B")) << "the protected page is still found: " << search.out;
    EXPECT_NE(std::string::npos, Cli("search unsearchable --data " + dataSet).out.find("0000000Z"));
}

TEST_F(CliCheckTest, JsonGivesOneObjectPerFinding) {
    WriteFileBytes(CompanionPath(dataSet, ".t03"), "x");
    const CliRun run = Check("--json");
    EXPECT_EQ(0, run.exitCode) << "a work file is harmless";
    // In JSON a finding without a page has "page":null, where the tab form shows "-", and harmless
    // findings carry "damage":false.
    EXPECT_EQ("{\"kind\":\"work-file\",\"page\":null,\"detail\":\"" + CompanionPath(dataSet, ".t03") +
                  " is left over\",\"damage\":false}\n",
              run.out);
    // Cutting a single byte is enough to make the data set damaged, which turns the exit code to
    // 1.
    std::filesystem::resize_file(dataSet, std::filesystem::file_size(dataSet) - 1);
    EXPECT_EQ(1, Check("--json").exitCode);
}

}  // namespace
}  // namespace jb::test
