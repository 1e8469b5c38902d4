// What the store keeps of a header file between calls (the pages of the IDs in use, the furthest
// body end claimed) must answer exactly as reading the file would, whoever changed the file
// since: this program, another PageStore, a child process, or bytes written by hand.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/dataset_paths.h"
#include "store/header_summary.h"
#include "store/page_store.h"
#include "support/temp_dir.h"

namespace jb::test {
namespace {

constexpr double kCreated = 46000;
// Files changed by hand count as settled after this long here, so that summaries read from them
// are kept and used within the test.
constexpr auto kShortSettle = std::chrono::milliseconds(30);

// FindPageById as documented: count := PageCount; open the header file (failure: -1); compare
// the 8 ID bytes of each record in turn with the first 8 characters of the ID; the first match
// is the page; none: -2.
int LiteralFindPageById(const std::string& dataSet, const std::string& id) {
    const std::string path = CompanionPath(dataSet, ".hd");
    std::ifstream header(path, std::ios::binary);
    if (!header) return -1;
    header.seekg(0, std::ios::end);
    const long count = static_cast<long>(header.tellg()) / 48;
    char wanted[8] = {};
    std::memcpy(wanted, id.data(), std::min<std::size_t>(8, id.size()));
    for (long i = 0; i < count; ++i) {
        char bytes[8];
        header.seekg(i * 48);
        header.read(bytes, 8);
        if (std::memcmp(bytes, wanted, 8) == 0) return static_cast<int>(i);
    }
    return -2;
}

// The furthest body end of a live record (end != start) other than the last page's, and where
// the last page's body starts: a record that claimed bytes past the data file's end before the
// last page was written must have been cut back, not come to claim the last page's bytes.
std::pair<std::int64_t, std::int64_t> ClaimAndLastStart(const std::string& dataSet) {
    PageStore store;
    const std::vector<HeaderRecord> records = store.ReadAllHeaders(dataSet);
    std::int64_t furthest = 0;
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
        if (!records[i].IsDeleted()) furthest = std::max<std::int64_t>(furthest, records[i].end);
    return {furthest, records.back().start};
}

class HeaderSummaryTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string dataSet = dir.File("data.jb");
    PageStore store;

    void SetUp() override {
        HeaderSummaries::Kept().Forget();
        HeaderSummaries::Kept().SetSettleTime(kShortSettle);
    }
    void TearDown() override {
        HeaderSummaries::Kept().Forget();
        HeaderSummaries::Kept().SetSettleTime(kSettleTime);
    }

    std::string Add(const std::string& ds, const std::string& text) {
        const std::string id = store.NewPageId(ds);
        int n = 0;
        EXPECT_EQ(kStatusOk, store.AppendPage(ds, "", false, id, text, 0, kCreated, n));
        return id;
    }
    // Another program adds a page: a child process with a summary of its own.
    std::string AddInChild(const std::string& ds, const std::string& id) {
        const pid_t child = ::fork();
        if (child == 0) {
            PageStore other;
            int n = 0;
            ::_exit(other.AppendPage(ds, "", false, id, "from the child", 0, kCreated, n) == kStatusOk ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return id;
    }
    // Bytes written into the header file by hand, at record n.
    void WriteIdByHand(int n, const std::string& id) {
        std::fstream header(CompanionPath(dataSet, ".hd"), std::ios::in | std::ios::out | std::ios::binary);
        header.seekp(static_cast<std::streamoff>(n) * 48);
        header.write(id.data(), 8);
    }
    void ExpectAgrees(const std::vector<std::string>& ids, const std::string& where) {
        for (const std::string& id : ids) {
            EXPECT_EQ(LiteralFindPageById(dataSet, id), store.FindPageById(dataSet, id)) << where << ", ID " << id;
            const std::optional<bool> taken = HeaderSummaries::Kept().Taken(store, dataSet, IdField(id));
            if (taken) {
                EXPECT_EQ(LiteralFindPageById(dataSet, id) >= 0, *taken) << where << ", ID " << id;
            }
        }
    }
};

TEST_F(HeaderSummaryTest, PagesAddedByAnotherProgramAreFoundAndTheirIdsAreTaken) {
    for (int i = 0; i < 5; ++i) Add(dataSet, "page " + std::to_string(i));
    const std::string last = store.PageIdAt(dataSet, 4);
    ASSERT_EQ(4, store.FindPageById(dataSet, last)) << "answered from what this program's writes left";
    const std::string theirs = AddInChild(dataSet, "0C0C0C0C");
    EXPECT_EQ(5, store.FindPageById(dataSet, theirs)) << "added after the summary was made";
    std::this_thread::sleep_for(kShortSettle * 2);
    EXPECT_EQ(std::optional<bool>(true), HeaderSummaries::Kept().Taken(store, dataSet, IdField(theirs)))
        << "once the file has settled, the summary is read again";
    // Its counterpart too: a page there keeps its ID when it comes back.
    const std::string deleted = DeletedPagesDataSet(dataSet);
    Add(deleted, "a deleted page");
    const std::string movedAway = AddInChild(deleted, "0D0D0D0D");
    std::this_thread::sleep_for(kShortSettle * 2);
    EXPECT_EQ(std::optional<bool>(true), HeaderSummaries::Kept().Taken(store, deleted, IdField(movedAway)));
    // And this program's next page goes after theirs.
    int n = 0;
    ASSERT_EQ(kStatusOk, store.AppendPage(dataSet, "", false, "0E0E0E0E", "mine", 0, kCreated, n));
    EXPECT_EQ(6, n);
    EXPECT_EQ(6, store.FindPageById(dataSet, "0E0E0E0E"));
    EXPECT_EQ(5, store.FindPageById(dataSet, theirs));
}

TEST_F(HeaderSummaryTest, AWriteCutsBackAClaimPastTheEndOfADataFileCutShort) {
    for (int i = 0; i < 3; ++i) Add(dataSet, "page number " + std::to_string(i));
    // The data file loses its last bytes behind the header file's back: no stamp of the header
    // file moves, yet the last page now claims bytes the data file does not have.
    const std::int64_t size = FileSystem::Default().FileSize(dataSet);
    ASSERT_EQ(0, ::truncate(dataSet.c_str(), size - 4));
    Add(dataSet, "a new page");
    const auto [claim, lastStart] = ClaimAndLastStart(dataSet);
    EXPECT_LE(claim, lastStart);
    PageInfo info;
    std::string body;
    ASSERT_EQ(kStatusOk, store.ReadPageBody(dataSet, 3, info, body));
    EXPECT_EQ("a new pageE", body) << "the new page does not lie inside the damaged one";
}

// Random runs of writes by this program, by another, and by hand, with and without time for the
// header file to settle: FindPageById agrees with the documented scan for every ID ever seen
// and some never used, and a record left claiming bytes past the data file's end is cut back
// before this program's next write.
TEST_F(HeaderSummaryTest, FindPageByIdAgreesWithTheScanWhateverChangedTheFile) {
    std::mt19937 random(29);
    std::vector<std::string> seen = {"00000000", "FFFFFFFF", "ABC"};
    auto pick = [&](std::size_t size) { return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, size - 1)(random)); };
    for (int step = 0; step < 160; ++step) {
        const int count = store.PageCount(dataSet);
        const int what = count == 0 ? 0 : pick(10);
        std::string where = "step " + std::to_string(step) + " (" + std::to_string(what) + ")";
        switch (what) {
        case 0:
        case 1:
            seen.push_back(Add(dataSet, "text " + std::to_string(step)));
            break;
        case 2: {  // a batch
            std::vector<NewPage> pages;
            std::vector<std::string> ids;
            for (int i = 0; i < 1 + pick(4); ++i) {
                ids.push_back(store.NewPageId(dataSet, ids));
                pages.push_back(NewPage{ids.back(), "batch " + std::to_string(i), 0, kCreated});
            }
            int first = 0, stored = 0;
            ASSERT_EQ(kStatusOk, store.AppendPages(dataSet, pages, first, stored));
            ASSERT_EQ(count, first);
            seen.insert(seen.end(), ids.begin(), ids.end());
            break;
        }
        case 3: {  // an update where the page is, and a deletion
            const int n = pick(static_cast<std::size_t>(count));
            const std::string id = store.PageIdAt(dataSet, n);
            ASSERT_EQ(kStatusOk, store.WritePage(dataSet, n, "", pick(3) == 0, false, id, "updated", 0, kCreated));
            break;
        }
        case 4: {  // another ID written over a page, by this program
            const std::string id = seen[static_cast<std::size_t>(pick(seen.size()))];
            ASSERT_EQ(kStatusOk, store.WritePage(dataSet, pick(static_cast<std::size_t>(count)), "", false, false, id,
                                                 "taken over", 0, kCreated));
            break;
        }
        case 5:
            store.PurgeDeletedHeaders(dataSet);
            break;
        case 6: {  // by hand: an ID in use, or a new one, over a record (the size stays)
            const std::string id = pick(2) ? seen[static_cast<std::size_t>(pick(seen.size()))] : "HAND" + std::to_string(1000 + step);
            WriteIdByHand(pick(static_cast<std::size_t>(count)), id.substr(0, 8));
            seen.push_back(id.substr(0, 8));
            break;
        }
        case 7: {
            char id[16];  // room for any int, so the compiler sees no cut
            std::snprintf(id, sizeof id, "C%07d", step % 10000000);
            seen.push_back(AddInChild(dataSet, id));
            break;
        }
        case 8:
            std::this_thread::sleep_for(kShortSettle * 2);
            break;
        default: {  // the data file cut short by hand
            const std::int64_t size = FileSystem::Default().FileSize(dataSet);
            ASSERT_EQ(0, ::truncate(dataSet.c_str(), std::max<std::int64_t>(0, size - 1 - pick(6))));
            seen.push_back(Add(dataSet, "after the cut " + std::to_string(step)));
            const auto [claim, lastStart] = ClaimAndLastStart(dataSet);
            EXPECT_LE(claim, lastStart) << where;
            break;
        }
        }
        ExpectAgrees(seen, where);
    }
}

}  // namespace
}  // namespace jb::test
