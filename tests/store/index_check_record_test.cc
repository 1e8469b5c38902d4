#include "store/index_check_record.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>
#include <utility>

#include "store/dataset_paths.h"
#include "store/index_file.h"
#include "store/word_index.h"
#include "support/temp_dir.h"

namespace jb {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Counts the checks that start, and holds them at their start while `hold` is set.
std::atomic<int> checksStarted{0};
std::atomic<bool> hold{false};
void CountAndHold() {
    ++checksStarted;
    while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class CheckRecords : public ::testing::Test {
public:
    void SetUp() override {
        checksStarted = 0;
        hold = false;
        WordIndex::SetCheckStartHookForTests(&CountAndHold);
    }
    void TearDown() override {
        hold = false;
        WordIndex::SetCheckStartHookForTests(nullptr);
    }
    // The file's times must lie further back than the grain of the file system's clock for a
    // check to leave a record that vouches for it.
    void WriteIndexFile(const std::string& text) {
        WriteFileBytes(indexPath, text);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    // Loads the list and waits for its check; returns how many checks started.
    int LoadAndSettle() {
        const int before = checksStarted;
        LoadIndex(list, dataSet);
        list.Entries().Size();
        return checksStarted - before;
    }
    std::vector<std::string> WholeLines(const std::string& text) {
        WordIndex whole;
        whole.AssignFileText(text);
        return whole.Lines();
    }

    TempDir dir;
    std::string dataSet = dir.File("data.jb");
    std::string indexPath = dir.File("data.idx");
    std::string recordPath = dir.File("data.ixc");
    IndexList list;
    const std::string sorted = "ant=00000001\r\nbee=00000002\r\ncat=00000003\r\ndog=00000004\r\n";
};

// The window's Update adds a page's entries while the check of a large index file still runs:
// it must neither wait for the check nor lose the entries, nor add twice what the file holds.
TEST_F(CheckRecords, AdditionsWhileTheCheckIsHeldBackDoNotWaitAndJoinTheListAfterIt) {
    WriteIndexFile(sorted);
    hold = true;
    LoadIndex(list, dataSet);
    auto added = std::async(std::launch::async, [&] {
        const WordIndex& present = std::as_const(list).Entries();
        std::vector<bool> held = {present.HoldsWithoutWaiting("bee=00000002"), present.HoldsWithoutWaiting("BEE=00000002"),
                                  present.HoldsWithoutWaiting("emu=00000005")};
        const std::size_t count = list.Entries().AddAll({"emu=00000005", "cat=00000003", "ant=00000009", "emu=00000005"});
        held.push_back(std::as_const(list).Entries().HoldsWithoutWaiting("emu=00000005"));
        return std::make_pair(held, count);
    });
    const bool answered = added.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    hold = false;  // lets the check end, whatever happened
    ASSERT_TRUE(answered) << "adding entries waited for the index file's check";
    const auto [held, count] = added.get();
    EXPECT_EQ(held, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(list.Entries().Lines(), (std::vector<std::string>{"ant=00000001", "ant=00000009", "bee=00000002",
                                                                "cat=00000003", "dog=00000004", "emu=00000005"}));
    EXPECT_EQ(list.Entries().RunCount(), 2u);  // the file in place, the additions beside it
}

// Additions held back while the check runs join whatever the check finds: a file not in this
// program's form is read whole, and its lines keep out those equal to them.
TEST_F(CheckRecords, AdditionsHeldBackJoinAFileReadWhole) {
    const std::string unsorted = "dog=00000004\r\nant=00000001\r\nEmu=00000005\r\n";
    WriteIndexFile(unsorted);
    hold = true;
    LoadIndex(list, dataSet);
    auto added = std::async(std::launch::async, [&] { return list.Entries().AddAll({"emu=00000005", "fox=00000006"}); });
    const bool answered = added.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    hold = false;
    ASSERT_TRUE(answered);
    added.get();
    std::vector<std::string> expected = WholeLines(unsorted);
    expected.push_back("fox=00000006");
    EXPECT_EQ(list.Entries().Lines(), expected);
}

TEST_F(CheckRecords, AFileCheckedOnceIsNotReadAgainUntilItChanges) {
    WriteIndexFile(sorted);
    EXPECT_EQ(LoadAndSettle(), 1);
    ASSERT_TRUE(test::FileExists(recordPath));
    const std::vector<std::string> lines = list.Entries().Lines();
    EXPECT_EQ(LoadAndSettle(), 0);  // the record vouches for it
    EXPECT_EQ(list.Entries().Lines(), lines);
    std::vector<std::string_view> ids;
    list.Entries().WordIds("cat", ids);
    EXPECT_EQ(ids, (std::vector<std::string_view>{"00000003"}));
    const std::string record = ReadFileBytes(recordPath);

    // Each way the file or the record may have changed since: the file is checked again and
    // read as it is now.
    const struct {
        const char* name;
        void (*change)(CheckRecords&);
    } changes[] = {
        {"bytes changed in place, size kept (now unsorted)",
         [](CheckRecords& t) {
             const int fd = ::open(t.indexPath.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "zzz", 3, 0), 3);
             ::close(fd);
         }},
        {"replaced by a copy of the same bytes",
         [](CheckRecords& t) {
             std::filesystem::copy_file(t.indexPath, t.indexPath + ".copy");
             std::filesystem::rename(t.indexPath + ".copy", t.indexPath);
         }},
        {"entries appended", [](CheckRecords& t) { WriteFileBytes(t.indexPath, t.sorted + "aaa=00000007\r\n"); }},
        {"record cut short", [](CheckRecords& t) { WriteFileBytes(t.recordPath, ReadFileBytes(t.recordPath).substr(0, 60)); }},
        {"record garbled",
         [](CheckRecords& t) {
             std::string r = ReadFileBytes(t.recordPath);
             r[r.find("sorted=") + 7] ^= 1;
             WriteFileBytes(t.recordPath, r);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        WriteIndexFile(sorted);
        ASSERT_EQ(LoadAndSettle(), 1);
        ASSERT_EQ(LoadAndSettle(), 0);
        c.change(*this);
        const std::string now = ReadFileBytes(indexPath);
        EXPECT_EQ(LoadAndSettle(), 1);
        EXPECT_EQ(list.Entries().Lines(), WholeLines(now));
        std::vector<std::string_view> found;
        list.Entries().WordIds("zzz", found);
        EXPECT_EQ(found.size(), now.rfind("zzz", 0) == 0 ? 1u : 0u);
    }
}

// A file checked with a tail of appended lines: the record vouches for its sorted part, and each
// load reads only the tail after it, a short one at once and a long one on the check's thread.
TEST_F(CheckRecords, ARecordOfAFileWithATailLeavesOnlyTheTailToRead) {
    const struct {
        const char* name;
        int sortedLines, tailLines;
        int checksPerLoad;
    } cases[] = {{"short tail", 40, 2, 0}, {"long tail", 800000, 70000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sortedPart, tail;
        char line[40];
        for (int i = 0; i < c.sortedLines; ++i) {
            std::snprintf(line, sizeof line, "w%07d=%08X\r\n", i, i);
            sortedPart += line;
        }
        for (int i = 0; i < c.tailLines; ++i) {
            std::snprintf(line, sizeof line, "t%07d=%08X\r\n", i, i);
            tail += line;
        }
        const std::string text = sortedPart + tail;
        WriteIndexFile(text);
        EXPECT_EQ(LoadAndSettle(), 1);
        const auto record = ReadIndexCheckRecord(recordPath);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->sortedEnd, static_cast<std::int64_t>(sortedPart.size()));
        EXPECT_EQ(record->sortedLines, c.sortedLines);
        for (int load = 0; load < 2; ++load) {
            EXPECT_EQ(LoadAndSettle(), c.checksPerLoad);
            EXPECT_EQ(list.Entries().Lines(), WholeLines(text));
            EXPECT_EQ(list.Entries().RunCount(), 2u);
            EXPECT_EQ(list.Entries().MappedTailBytes(), static_cast<std::int64_t>(tail.size()));
            EXPECT_TRUE(list.Entries().Contains("T0000001=00000001"));
            EXPECT_FALSE(list.Entries().Contains("t0000001=00000002"));
        }
    }
}

TEST(CheckRecordRule, VouchesOnlyForTheSameFileSeenAfterItsTimesByMoreThanTheirGrain) {
    IndexCheckRecord record;
    record.file = {1, 2, 100, 5'000'000'123, 5'000'000'123};
    record.sortedEnd = 80;
    record.sortedLines = 4;
    const std::int64_t tick = 20'000'000;
    const struct {
        const char* name;
        std::int64_t seen;
        IndexFileIdentity now;
        bool vouches;
    } cases[] = {
        {"seen well after", 5'000'000'123 + tick + 1, record.file, true},
        {"seen within the grain", 5'000'000'123 + tick, record.file, false},
        {"never seen (this program's own write)", 0, record.file, false},
        {"other device", 9'000'000'000, {7, 2, 100, 5'000'000'123, 5'000'000'123}, false},
        {"other inode", 9'000'000'000, {1, 7, 100, 5'000'000'123, 5'000'000'123}, false},
        {"other size", 9'000'000'000, {1, 2, 101, 5'000'000'123, 5'000'000'123}, false},
        {"modified since", 9'000'000'000, {1, 2, 100, 6'000'000'000, 5'000'000'123}, false},
        {"changed since", 9'000'000'000, {1, 2, 100, 5'000'000'123, 5'000'000'124}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record.seenNs = c.seen;
        EXPECT_EQ(RecordVouchesFor(record, c.now), c.vouches);
    }
    // A file system that keeps whole seconds: two of them.
    record.file = {1, 2, 100, 5'000'000'000, 5'000'000'000};
    record.seenNs = 6'500'000'000;
    EXPECT_FALSE(RecordVouchesFor(record, record.file));
    record.seenNs = 7'000'000'001;
    EXPECT_TRUE(RecordVouchesFor(record, record.file));
}

TEST(CheckRecordFile, ReadsBackWhatWasWrittenAndNothingDamaged) {
    TempDir dir;
    const std::string path = dir.File("data.ixc");
    IndexCheckRecord record;
    record.file = {0xFFFFFFFFFFFFFFFFull, 12345, 2'600'000'000, 1'765'000'000'123'456'789, 1'765'000'000'987'654'321};
    record.sortedEnd = 2'500'000'000;
    record.sortedLines = 140'000'000;
    record.upper = true;
    record.seenNs = 1'765'000'100'000'000'000;
    WriteIndexCheckRecord(path, record);
    auto back = ReadIndexCheckRecord(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->file, record.file);
    EXPECT_EQ(back->sortedEnd, record.sortedEnd);
    EXPECT_EQ(back->sortedLines, record.sortedLines);
    EXPECT_EQ(back->upper, record.upper);
    EXPECT_EQ(back->seenNs, record.seenNs);
    const std::string text = ReadFileBytes(path);
    EXPECT_EQ(std::filesystem::directory_iterator(dir.Path())->path().filename(), "data.ixc");  // no work file left
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        WriteFileBytes(path, text.substr(0, cut));
        EXPECT_FALSE(ReadIndexCheckRecord(path)) << cut;
        std::string flipped = text;
        flipped[cut] ^= 0x04;
        WriteFileBytes(path, flipped);
        EXPECT_FALSE(ReadIndexCheckRecord(path)) << cut;
    }
    WriteFileBytes(path, text + "x");
    EXPECT_FALSE(ReadIndexCheckRecord(path));
    // A sorted part said to be longer than the file.
    record.sortedEnd = record.file.size + 1;
    WriteIndexCheckRecord(path, record);
    EXPECT_FALSE(ReadIndexCheckRecord(path));
}

}  // namespace
}  // namespace jb
