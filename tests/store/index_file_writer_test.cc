#include "store/index_file_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "index_fixture.h"
#include "store/dataset_paths.h"
#include "store/io_error.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace jb {
namespace {

using test::IndexFiles;
using test::ReadFileBytes;
using test::WriteFileBytes;

// A file of several blocks is written by the writer's own thread: a failure at any of its file
// calls reaches the caller as an IoError, the index file is the old one or the whole new one
// (a failed folder sync comes after the rename), and ".id1" goes; without a failure every line
// arrives in order.
TEST_F(IndexFiles, AWriterOfManyBlocksReportsAFailedWriteAndKeepsTheOldFile) {
    const std::string indexPath = CompanionPath(dataSet, ".idx");
    const std::string old = "old=00000001\r\n";
    std::string expected;
    for (int i = 0; i < 300000; ++i) expected += "word" + std::to_string(i) + "=00A3F19C\r\n";  // about 6 MB
    long failAt = 1;
    for (;; ++failAt) {
        SCOPED_TRACE("call " + std::to_string(failAt));
        ASSERT_LT(failAt, 100);
        WriteFileBytes(indexPath, old);
        test::FaultyFileSystem files(failAt);
        try {
            IndexFileWriter writer(files, dataSet);
            for (int i = 0; i < 300000; ++i) writer.AddLine("word" + std::to_string(i) + "=", "00A3F19C");
            writer.Commit();
        } catch (const IoError&) {
            ASSERT_TRUE(files.Failed());
            const std::string now = ReadFileBytes(indexPath);
            EXPECT_TRUE(now == old || now == expected);
            EXPECT_FALSE(test::FileExists(CompanionPath(dataSet, ".id1")));
            continue;
        }
        ASSERT_FALSE(files.Failed());
        break;
    }
    EXPECT_GT(failAt, 8);  // the open, several writes, the sync, the rename and the folder sync
    EXPECT_EQ(ReadFileBytes(indexPath), expected);
}

}  // namespace
}  // namespace jb
