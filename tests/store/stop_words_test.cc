/*
 * Tests how the stop word list in Exclude.lst filters the words AddPageWords puts into the index.
 * Matching ignores letter case, and an edited list is read again. A missing list filters nothing,
 * while a list that fails to open throws before any entry is added.
 */
#include "store/stop_words.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "index_fixture.h"
#include "store/index_file.h"
#include "store/io_error.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace jb {
namespace {

using test::IndexFiles;
using test::WriteFileBytes;

TEST_F(IndexFiles, StopWordsIgnoreCaseAndAreReadAgainWhenEdited) {
    WriteFileBytes(dir.File("Exclude.lst"), "THE\r\nSat\r\n");
    AddPageWords(list, dataSet, "00000001", "the cat sat");
    EXPECT_EQ(list.Entries().Lines(), (std::vector<std::string>{"cat=00000001"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteFileBytes(dir.File("Exclude.lst"), "cat\r\n");
    // Now only cat is a stop word, so page 2 adds the and sat, while cat keeps only page 1's
    // entry.
    AddPageWords(list, dataSet, "00000002", "the cat sat");
    EXPECT_EQ(list.Entries().Lines(),
              (std::vector<std::string>{"cat=00000001", "sat=00000002", "the=00000002"}));
}

TEST_F(IndexFiles, MissingStopWordListIsEmptyButUnreadableOneFails) {
    AddPageWords(list, dataSet, "00000001", "alpha");
    EXPECT_EQ(list.Entries().Size(), 1u);
    WriteFileBytes(dir.File("Exclude.lst"), "beta\r\n");
    test::FaultyFileSystem faulty(1);  // the first call, opening the list, fails
    IndexList other(faulty);
    other.SetLoaded(true);
    EXPECT_THROW(AddPageWords(other, dataSet, "00000001", "alpha"), IoError);
    // The failed read leaves the list without any entry for the page.
    EXPECT_EQ(other.Entries().Size(), 0u);
}

}  // namespace
}  // namespace jb
