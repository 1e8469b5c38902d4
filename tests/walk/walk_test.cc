// Random walks through the main window from fixed seeds, and the walks that once found a fault,
// each checked against what the user expects after every step.

#include <gtest/gtest.h>

#include "walk/walker.h"

namespace jb::walk {
namespace {

// Fixed seeds make every run repeat the same walks, so a failure found here reproduces from its
// seed.
TEST(WindowWalk, FixedSeedsKeepEveryStoredPageAsTheUserLeftIt) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        std::vector<Step> steps;
        // WalkFromSeed fills steps with the steps it took and returns an empty string when every
        // check held. On failure, steps.size() is the count of steps taken, reported as where the
        // walk stopped.
        const std::string failure = WalkFromSeed(seed, 300, steps);
        // The message carries the seed and the full list of steps, so the failing walk can be read
        // in full.
        EXPECT_EQ("", failure) << "seed " << seed << " at step " << steps.size() << ": "
                               << StepsText(steps);
    }
}

// Each walk was shrunk from a random walk that broke an invariant; the comment says what broke.
TEST(WindowWalk, WalksThatOnceFoundAFault) {
    // Each entry pairs the broken invariant, used as trace text, with the walk in the form
    // ParseSteps reads: space-separated Name:number tokens.
    const struct {
        const char* fault;
        const char* steps;
    } walks[] = {
        {"a page restored with text typed among the deleted pages was not found by its new words",
         "Paste:32397368 Search:1358173078 Zap:3767636404 DeletedPages:1700316789 Type:1606108092 "
         "Zap:2375356088"},
        {"a page typed as a new page, saved on the way to a typed page number, took the box's "
         "number",
         "Type:860983096 Add:3715115683 Type:2325238137 PageNumber:1325109806"},
        {"Reject asked about the unsaved changes twice, and the second Yes left the window's page "
         "number on the page it left",
         "Type:4230666558 Search:668361759 Zap:2914152050 Paste:1900568149 DeletedPages:3426637731 "
         "Zap:3787716137 DeletedPages:3982509839 Search:2919136326 SetPassword:2109680170 "
         "Reject:2287476813"},
        {"Undo back to the page as it was left Update enabled and the page marked modified, so "
         "that "
         "Update wrote a blank new page",
         "Paste:1326262556 Undo:3244243891 Update:838827343"},
        {"a sealed page shown again locked kept the mark of Sealed... from when it was open",
         "NewDataSet:303761048 Import:3607553667 Type:521102280 Next:2445173525 Pack:1877166739 "
         "Undo:80522091 Previous:174507689 ReadOnly:1064672149 Search:401800614 Reject:2984244884 "
         "PageNumber:624360029 Import:1946360206 SaveAs:925896218 Type:1520010714 Add:2115855170 "
         "Paste:3922599871 Search:3289199233 ReadOnly:4181787482 Type:1728125800 "
         "DeletedPages:2374137441 Enter:1315808874 Seal:2519513595 PageNumber:1180772871"},
        {"Cancel on the lock of the only page of a query left the page open with its text never "
         "loaded, for whatever was typed next to be written over it",
         "Paste:673512177 Update:3313609572 Seal:1611835988 Search:1828493972 "
         "LeaveLocked:2500354534 Paste:1724392581 Add:450377041 Paste:4103929923 Import:525607019 "
         "Add:3314565528 Type:1500805417 OpenDataSet:3863727255 Search:3771270892 "
         "LeaveLocked:1770092770"},
    };
    // SCOPED_TRACE attaches the fault text to any failure in this iteration, so a failing replay
    // names which walk it was.
    for (const auto& w : walks) {
        SCOPED_TRACE(w.fault);
        const std::optional<std::vector<Step>> steps = ParseSteps(w.steps);
        // If a step string does not parse, ASSERT_TRUE ends the whole test and skips the remaining
        // walks.
        ASSERT_TRUE(steps);
        std::size_t at = 0;
        // Replay sets at to the zero-based index of the step where it stopped, hence the + 1 in
        // the message. An empty return means every check held.
        const std::string failure = Replay(*steps, &at);
        EXPECT_EQ("", failure) << "at step " << at + 1;
    }
}

}  // namespace
}  // namespace jb::walk
