#include "store/index_tail_merge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "store/dataset_paths.h"
#include "store/index_check_record.h"
#include "store/index_file.h"
#include "store/index_words.h"
#include "store/page_store.h"
#include "store/stop_words.h"
#include "support/temp_dir.h"

namespace jb {
namespace {

using test::ReadFileBytes;
using test::TempDir;

// Pages written as jotterbase-cli writes them (their entries appended to the index file with
// them), each followed by the merge it runs: the tail is merged exactly when it passes a
// sixteenth of the file, the merged file holds the very list the unmerged one gave, sorted
// whole, and a file so kept is always searched in place.
TEST(IndexTailMerge, TheTailIsMergedAtItsThresholdIntoTheSameList) {
    for (const bool keepRecord : {true, false}) {
        SCOPED_TRACE(keepRecord ? "with the check record" : "the check record lost before every page");
        TempDir dir;
        const std::string dataSet = dir.File("data.jb");
        const std::string indexPath = CompanionPath(dataSet, ".idx");
        std::mt19937 rng(20261212);
        auto pageText = [&] {
            std::string text;
            for (int w = 0; w < 6; ++w) text += "word" + std::to_string(rng() % 3000) + " ";
            return text;
        };
        {
            IndexList list;
            list.SetLoaded(true);
            for (int i = 0; i < 400; ++i) {
                char id[9];
                std::snprintf(id, sizeof id, "%08X", 0x10000000 + i);
                list.Entries().AddAll(PageEntries(list.Stops(), dataSet, id, pageText()));
            }
            // Sorts after every word a page brings, so that where the sorted part ends is plain.
            list.Entries().Add("zzzz=FFFFFFFF");
            SaveIndex(list, dataSet);
        }
        std::int64_t sortedEnd = static_cast<std::int64_t>(ReadFileBytes(indexPath).size());
        PageStore store;
        StopWords stops(store.Files());
        int merges = 0;
        for (int page = 0; page < 150; ++page) {
            const std::string id = store.NewPageId(dataSet);
            IndexAppend entries = PageEntriesAppend(stops, dataSet, id, pageText());
            int n = 0;
            ASSERT_EQ(kStatusOk, store.AppendPage(dataSet, "", false, id, "text", 0, 0, n, &entries));
            const std::int64_t size = static_cast<std::int64_t>(ReadFileBytes(indexPath).size());
            IndexList before;
            LoadIndex(before, dataSet);
            const std::vector<std::string> unmerged = before.Entries().Lines();
            before.Entries().Clear();
            if (!keepRecord) std::filesystem::remove(IndexCheckRecordPath(dataSet));
            const bool long_ = IndexTailIsLong(size - sortedEnd, size);
            ASSERT_EQ(MergeLongIndexTail(dataSet, 0), long_) << "page " << page << ", tail " << size - sortedEnd << " of " << size;
            IndexList after;
            LoadIndex(after, dataSet);
            ASSERT_EQ(after.Entries().Lines(), unmerged);
            ASSERT_GE(after.Entries().MappedTailBytes(), 0);  // searched in place
            if (long_) {
                ++merges;
                std::string whole;
                for (const std::string& line : unmerged) whole += line + "\r\n";
                ASSERT_EQ(ReadFileBytes(indexPath), whole);
                EXPECT_EQ(after.Entries().MappedTailBytes(), 0);
                sortedEnd = size;
            }
        }
        EXPECT_GE(merges, 3);
        EXPECT_LE(merges, 12);  // not a rewrite per page
    }
}

TEST(IndexTailMerge, NothingToMergeWithoutAnIndexFileOrATailOrInASmallFile) {
    TempDir dir;
    const std::string dataSet = dir.File("data.jb");
    test::WriteFileBytes(CompanionPath(dataSet, ".idx"), "bee=2\r\nant=1\r\n");
    EXPECT_FALSE(MergeLongIndexTail(dataSet));  // read whole in no time
    EXPECT_EQ(ReadFileBytes(CompanionPath(dataSet, ".idx")), "bee=2\r\nant=1\r\n");
    std::filesystem::remove(CompanionPath(dataSet, ".idx"));
    EXPECT_FALSE(MergeLongIndexTail(dataSet, 0));
    test::WriteFileBytes(CompanionPath(dataSet, ".idx"), "ant=1\r\nbee=2\r\n");
    EXPECT_FALSE(MergeLongIndexTail(dataSet, 0));
    EXPECT_EQ(ReadFileBytes(CompanionPath(dataSet, ".idx")), "ant=1\r\nbee=2\r\n");
    // A file not in this program's form is put in it.
    test::WriteFileBytes(CompanionPath(dataSet, ".idx"), "bee=2\nant=1\n");
    std::filesystem::remove(IndexCheckRecordPath(dataSet));
    EXPECT_TRUE(MergeLongIndexTail(dataSet, 0));
    EXPECT_EQ(ReadFileBytes(CompanionPath(dataSet, ".idx")), "ant=1\r\nbee=2\r\n");
    EXPECT_FALSE(MergeLongIndexTail(dataSet, 0));
}

}  // namespace
}  // namespace jb
