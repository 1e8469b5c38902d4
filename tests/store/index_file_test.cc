/*
 * Tests how a data set's index list reads, gathers and saves its "word=ID" lines in the ".idx"
 * file beside the data file. A list is filled by LoadIndex or AddPageWords, and SaveIndex writes
 * it back with CRLF endings, then empties and unloads it. PageStore::AppendPage can add a page's
 * lines straight to the file meanwhile. NoteAppend tells the list about those lines, so a later
 * save keeps them and any lines other programs appended.
 */
#include "store/index_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "store/index_append.h"
#include "store/index_words.h"
#include "store/io_error.h"
#include "store/page_store.h"
#include "store/storage_status.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace jb {
namespace {

using test::IndexFiles;
using test::ReadFileBytes;
using test::WriteFileBytes;

TEST_F(IndexFiles, AddPageWordsAddsEachIndexableWordOnce) {
    // "The" and "the" give one entry, and "on" is dropped because it has only two bytes.
    AddPageWords(list, dataSet, "00A3F19C", "The cat sat on the mat");
    EXPECT_TRUE(list.Loaded());
    EXPECT_EQ(list.Entries().Lines(),
              (std::vector<std::string>{"cat=00A3F19C", "mat=00A3F19C", "sat=00A3F19C", "the=00A3F19C"}));
    // Words are lowered and cut to letters, digits and apostrophes: "Caf\xC3\xA9" keeps "caf",
    // "e-mail" becomes "email", and "x-1" becomes the too-short "x1".
    AddPageWords(list, dataSet, "00000001", "Caf\xC3\xA9 e-mail x-1\t2026\ndon't");
    EXPECT_EQ(list.Entries().Lines(),
              (std::vector<std::string>{"2026=00000001", "caf=00000001", "cat=00A3F19C", "don't=00000001",
                                        "email=00000001", "mat=00A3F19C", "sat=00A3F19C", "the=00A3F19C"}));
    EXPECT_FALSE(test::FileExists(dir.File("data.idx")));  // nothing written before SaveIndex
}

TEST_F(IndexFiles, SaveWritesListOrderWithCrLfAndLoadKeepsLinesAsTheyAre) {
    // Both LF and CRLF endings are read, and a line without "=" and a duplicate line are kept.
    WriteFileBytes(dir.File("data.idx"), "dog=2\nCat=1\r\ncat=1\r\ndog=2\r\nbroken\r\n");
    LoadIndex(list, dataSet);
    EXPECT_TRUE(list.Loaded());
    // The lines come out in case-folded order, with "Cat=1" and "cat=1" both kept.
    EXPECT_EQ(list.Entries().Lines(), (std::vector<std::string>{"broken", "Cat=1", "cat=1", "dog=2", "dog=2"}));
    // "CAT" gives "cat=1", which is already there, so only "bird=1" is added.
    AddPageWords(list, dataSet, "1", "CAT bird");
    SaveIndex(list, dataSet);
    // A save empties and unloads the list and leaves no temporary ".id1" file.
    EXPECT_FALSE(list.Loaded());
    EXPECT_EQ(list.Entries().Size(), 0u);
    EXPECT_EQ(ReadFileBytes(dir.File("data.idx")), "bird=1\r\nbroken\r\nCat=1\r\ncat=1\r\ndog=2\r\ndog=2\r\n");
    EXPECT_FALSE(test::FileExists(dir.File("data.id1")));
    LoadIndex(list, dataSet);
    EXPECT_EQ(list.Entries().FileText(), ReadFileBytes(dir.File("data.idx")));
}

TEST_F(IndexFiles, AbsentFileIsEmptyIndexAndFailedSaveKeepsList) {
    LoadIndex(list, dataSet);
    EXPECT_TRUE(list.Loaded());
    EXPECT_TRUE(list.Entries().Empty());
    list.Entries().Add("cat=1");

    test::FaultyFileSystem faulty(1);  // creating the new file fails
    IndexList failing(faulty);
    failing.SetLoaded(true);
    failing.Entries().Add("cat=1");
    // A failed save throws IoError but leaves the list loaded with its entries, so nothing is
    // lost.
    EXPECT_THROW(SaveIndex(failing, dataSet), IoError);
    EXPECT_TRUE(failing.Loaded());
    EXPECT_EQ(failing.Entries().Size(), 1u);

    test::FaultyFileSystem failingWrite(2);  // the write after the open fails
    IndexList failing2(failingWrite);
    failing2.SetLoaded(true);
    failing2.Entries().Add("cat=1");
    EXPECT_THROW(SaveIndex(failing2, dataSet), IoError);
    EXPECT_EQ(failing2.Entries().Size(), 1u);
    // Even a failure after the open leaves no index file behind.
    EXPECT_FALSE(test::FileExists(dir.File("data.idx")));
}

TEST_F(IndexFiles, AListUnchangedSinceItWasLoadedIsOnlyFreed) {
    WriteFileBytes(dir.File("data.idx"), "cat=1\n");
    LoadIndex(list, dataSet);
    // MatchesFile holds while the list is exactly what was read.
    EXPECT_TRUE(list.MatchesFile());
    // The file changes behind the list (a rebuild): the list, unchanged, does not write it back.
    WriteFileBytes(dir.File("data.idx"), "rebuilt=1\r\n");
    SaveIndex(list, dataSet);
    EXPECT_FALSE(list.Loaded());
    EXPECT_TRUE(list.Entries().Empty());
    EXPECT_EQ("rebuilt=1\r\n", ReadFileBytes(dir.File("data.idx")));

    // No index file: an unchanged (empty) list leaves none behind.
    std::filesystem::remove(dir.File("data.idx"));
    LoadIndex(list, dataSet);
    SaveIndex(list, dataSet);
    EXPECT_FALSE(test::FileExists(dir.File("data.idx")));

    // Any change, or a list not read from the file, is written.
    LoadIndex(list, dataSet);
    AddPageWords(list, dataSet, "2", "dog");
    EXPECT_FALSE(list.MatchesFile());
    SaveIndex(list, dataSet);
    EXPECT_EQ("dog=2\r\n", ReadFileBytes(dir.File("data.idx")));
    // SetLoaded(true) without a load gives a list not read from the file, and a save writes it.
    list.SetLoaded(true);
    list.Entries().Add("emu=3");
    SaveIndex(list, dataSet);
    EXPECT_EQ("emu=3\r\n", ReadFileBytes(dir.File("data.idx")));
}

// A page's entries go into the index file with the page itself; the window's list takes them
// too, and saving it later keeps what other programs appended meanwhile.
TEST_F(IndexFiles, EntriesAppendedWithAPageSurviveAndSavingKeepsOtherProgramsEntries) {
    const struct {
        const char* name;
        bool otherProgramAppends;
        const char* fileAfterSave;
    } cases[] = {
        {"alone", false, "ant=1\r\ncat=1\r\ndog=2\r\n"},
        {"with another program adding a page", true, "ant=1\r\ncat=1\r\ndog=2\r\nemu=3\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so the first case's index file does not carry
        // into the second.
        std::filesystem::remove_all(dir.File(""));
        std::filesystem::create_directory(dir.File(""));
        WriteFileBytes(dir.File("data.idx"), "cat=1\r\nant=1\r\n");  // not sorted: not written by us
        LoadIndex(list, dataSet);
        PageStore store;
        // "dog dog" gives the single entry "dog=2".
        std::vector<std::string> ours = PageEntries(list.Stops(), dataSet, "2", "dog dog");
        IndexAppend append;
        append.text = EntryLines(ours);
        int n = 0;
        ASSERT_EQ(kStatusOk, store.AppendPage(dataSet, "", false, "2", "dog dog", 0, 0, n, &append));
        EXPECT_EQ("cat=1\r\nant=1\r\ndog=2\r\n", ReadFileBytes(dir.File("data.idx")));  // before any save
        list.Entries().AddAll(ours);
        // The list now holds "dog=2" and the file holds it too. The saves expected below hold it
        // once, while "emu=3", which the list never saw, survives.
        list.NoteAppend(append);
        if (c.otherProgramAppends) {
            IndexAppend theirs;
            theirs.text = "emu=3\r\n";
            ASSERT_EQ(kStatusOk, PageStore().AppendPage(dataSet, "", false, "3", "emu", 0, 0, n, &theirs));
        }
        SaveIndex(list, dataSet);
        EXPECT_EQ(c.fileAfterSave, ReadFileBytes(dir.File("data.idx")));
    }
}

TEST_F(IndexFiles, AnAppendEndsAnUnfinishedLineAndAFailedOneStillStoresThePage) {
    PageStore store;
    int n = 0;
    WriteFileBytes(dir.File("data.idx"), "cat=1\r\nwal");  // a program stopped while appending
    IndexAppend append;
    append.text = "dog=2\r\n";
    // The append first ends the unfinished "wal" line with CRLF, so "dog=2" starts a line of its
    // own.
    ASSERT_EQ(kStatusOk, store.AppendPage(dataSet, "", false, "2", "dog", 0, 0, n, &append));
    EXPECT_EQ("", append.error);
    EXPECT_EQ("cat=1\r\nwal\r\ndog=2\r\n", ReadFileBytes(dir.File("data.idx")));

    std::filesystem::remove(dir.File("data.idx"));
    std::filesystem::create_directory(dir.File("data.idx"));  // cannot be opened as a file
    IndexAppend refused;
    refused.text = "emu=3\r\n";
    // The status stays OK: the index failure is only reported in refused.error, and the page is
    // still stored as the second page.
    ASSERT_EQ(kStatusOk, store.AppendPage(dataSet, "", false, "3", "emu", 0, 0, n, &refused));
    EXPECT_NE("", refused.error);
    EXPECT_EQ(2, store.PageCount(dataSet));
    EXPECT_EQ("3", store.PageIdAt(dataSet, 1));
}

}  // namespace
}  // namespace jb
