// Update while the index file's background check has not ended: the window must not wait for it.

#include <QToolButton>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "store/dataset_paths.h"
#include "store/word_index.h"
#include "workspace/main_form_fixture.h"

namespace jb::test {
namespace {

std::atomic<bool> holdCheck{false};
void HoldCheck() {
    while (holdCheck.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(MainFormTest, UpdateDoesNotWaitForTheIndexFilesCheck) {
    WriteSettings("[Remind]\r\nOnNoDateAlready=2\r\n[Template]\r\nDef=None\r\n");
    MakePages(2);
    WriteFileBytes(CompanionPath(DataSet(), ".idx"), "page=0000000A\r\npage=0000000B\r\n");
    holdCheck = true;
    WordIndex::SetCheckStartHookForTests(&HoldCheck);
    // Lets the check go after a while, and says whether it had to: a window that waits for the
    // check would wait for ever.
    std::atomic<bool> updated{false}, waited{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 3000 && !updated; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waited = !updated;
        holdCheck = false;
    });
    workspace::TMainForm& f = Start();
    f.EditBox->setPlainText("page 0 with walrus words");
    f.SetModified(true);
    f.UpdateButton->click();
    updated = true;
    watchdog.join();
    WordIndex::SetCheckStartHookForTests(nullptr);
    EXPECT_FALSE(waited) << "Update waited for the index file's check";
    // The page's new entries are in the file and, once the check has ended, in the list.
    const std::string file = ReadFileBytes(CompanionPath(DataSet(), ".idx"));
    EXPECT_NE(std::string::npos, file.find("walrus=0000000A\r\n")) << file;
    EXPECT_EQ(std::string::npos, file.find("page=0000000A\r\npage=0000000B\r\npage=0000000A")) << file;
    EXPECT_TRUE(f.indexList.Entries().Contains("walrus=0000000A"));
    EXPECT_TRUE(f.indexList.Entries().Contains("words=0000000A"));
}

}  // namespace
}  // namespace jb::test
