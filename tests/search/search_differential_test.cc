// Random data sets and random query texts: the fast search and its literal twin must give the
// same outcome (IDs in order, stored text, messages, flags) every time. Set JB_SEED to replay a
// failing run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include "search/literal_search.h"
#include "search/search_engine.h"
#include "store/dataset_paths.h"
#include "store/header_cache.h"
#include "store/index_file.h"
#include "store/index_words.h"
#include "support/temp_dir.h"

namespace jb::search {
namespace {

// Several words share a beginning ("comp", "computer", "company", "compass"; "cat", "catalog") so
// that one prefix query like "comp*" finds more than one word, and some hold an apostrophe, a
// hyphen or digits so that IndexWordOf meets them when the index lines are built.
const char* const kVocabulary[] = {"cat", "dog", "computer", "company", "compass", "john's", "e-mail",
                                   "Invoice", "mat", "2026", "don't", "zebra", "comp", "catalog"};

const double kToday = 46000;  // 09/12/2025

// Every random choice in the test comes from the one mt19937 seeded here, in the order the calls
// are made, so a seed replays the same data sets and queries; adding or removing a draw anywhere
// shifts every later case for a given JB_SEED.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    // Both bounds are included. Chance(20) is true for the 20 values 0..19 of the 100 that Int(0,
    // 99) can give.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    template <class T, std::size_t N>
    const T& Pick(const T (&items)[N]) {
        // N comes from the array's type, so the index always lies in [0, N-1].
        return items[static_cast<std::size_t>(Int(0, static_cast<int>(N) - 1))];
    }

    std::string Id() {
        char text[16];
        // The drawn number is repeated in each of the four bytes, e.g. 3 prints "03030303" and 40
        // prints "28282828". With only 41 IDs, pages of one data set often share an ID, and random
        // index lines often name a page that exists.
        std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(Int(0, 40)) * 0x01010101u);
        return text;
    }

    std::string Word() {
        std::string w = Pick(kVocabulary);
        // A fifth of the words are upper-cased, so that page text and queries hold capitals that
        // the lower-case vocabulary lacks.
        if (Chance(20))
            for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return w;
    }

    // A page's plain text and its rich text.
    std::pair<std::string, std::string> PageText() {
        // The plain text becomes the index lines and the rich text is what the page stores. A bold
        // word puts markup between two words that the plain text shows side by side.
        std::string plain, rich = "{\\rtf1\\ansi ";
        int words = Int(0, 8);
        for (int i = 0; i < words; ++i) {
            std::string w = Word();
            plain += w + (Chance(80) ? " " : "\n");
            rich += (Chance(15) ? "\\b " + w + "\\b0 " : w + " ");
        }
        rich += "}";
        return {plain, rich};
    }

    std::string DateText(DateOrder order) {
        // Three of the six draws give fixed texts (a date far back, impossible day and month
        // numbers, letters). Case 3 and the default give a date within six days of kToday, written
        // in the settings' order, and case 3 adds a trailing "x" half the time.
        switch (Int(0, 5)) {
            case 0: return "1/2/2003";
            case 1: return "32/13/2025";
            case 2: return "ab/cd/efgh";
            case 3: return ShortDateText(kToday + Int(-6, 6), order) + (Chance(50) ? "x" : "");
            default: return ShortDateText(kToday + Int(-6, 6), order);
        }
    }

    std::string Token(DateOrder order) {
        static const char* const relative[] = {"reminder=today", "reminder=tommorow", "reminder=tomorrow",
                                               "modified=today", "modified=yesterday", "date=today",
                                               "date=yesterday"};
        static const char* const comparisons[] = {"modified<=", "modified>=", "modified=", "date<=", "date>=",
                                                  "date=", "reminder=", "reminder>=", "reminder<="};
        static const char* const sorts[] = {"sort=page", "sort=date", "sort=modified", "sort=reminder"};
        static const char* const joiners[] = {"and", "or", "and not", "AND", "Or"};
        static const char* const junk[] = {"=", "?", "!", "&", "+", "-", "*", "'s", "a=b", "a&b", "x", "c*mp",
                                           "**", "*", "  "};
        static const char* const quotes[] = {"\"", "'", "`"};
        // Draws 8 to 13 fall to the default, so a plain word comes 6 times in 14.
        switch (Int(0, 13)) {
            case 0: return relative[Int(0, 6)];
            case 1: {
                std::string k = comparisons[Int(0, 8)];
                if (Chance(15)) k[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[0])));
                // One comparison in ten has nothing after its operator.
                return k + (Chance(90) ? DateText(order) : "");
            }
            case 2: return sorts[Int(0, 3)];
            case 3: return joiners[Int(0, 4)];
            case 4: return junk[Int(0, 14)];
            case 5: {
                std::string w = Word();
                // The kept prefix is 1 to all of the word's characters, e.g. "computer" cut at 4
                // gives "comp*".
                return w.substr(0, static_cast<std::size_t>(Int(1, static_cast<int>(w.size())))) + "*";
            }
            case 6: {
                // The opening and closing quotes are drawn apart, so they may differ, and 15% of
                // phrases have no closing quote at all.
                std::string q = quotes[Int(0, 2)];
                std::string phrase = q + Word();
                if (Chance(50)) phrase += " " + Word();
                if (Chance(85)) phrase += quotes[Int(0, 2)];
                return phrase;
            }
            // Int(0, 4) picks one of the literal's five sign characters, never its terminating
            // null.
            case 7: return std::string(1, "+-!&?"[Int(0, 4)]) + Word();
            default: return Word();
        }
    }

    std::string Query(DateOrder order) {
        // 3% of queries are empty. The rest have 1 to 6 tokens, 10% of the joins lack a space, and
        // 3% are padded with more tokens until they reach 300 characters.
        if (Chance(3)) return "";
        std::string q;
        int tokens = Int(1, 6);
        for (int i = 0; i < tokens; ++i) {
            if (i > 0) q += Chance(90) ? " " : "";
            q += Token(order);
        }
        if (Chance(3))
            while (q.size() < 300) q += " " + Token(order);
        return q;
    }

    std::mt19937& Engine() { return random_; }

private:
    std::mt19937 random_;
};

// Adds `count` pages whose text no query finds, written straight into the files (a page at a
// time would sync each): a result of a few pages among many is ordered otherwise than one of
// most of the pages.
void AppendUnfoundPages(const std::string& dataSet, int count) {
    // Both files are read whole, extended in memory and written back once. Each body runs from the
    // data's end before the filler to its end after the trailer byte. The IDs are "F" plus seven
    // hex digits of i (i = 26 gives "F000001A"), which Id never produces, and no index line names
    // them.
    std::string data = test::ReadFileBytes(dataSet);
    std::string headers = test::ReadFileBytes(CompanionPath(dataSet, ".hd"));
    for (int i = 0; i < count; ++i) {
        HeaderRecord r;
        char id[16];
        std::snprintf(id, sizeof id, "F%07X", i);
        std::memcpy(r.id.data(), id, 8);
        r.created = r.modified = kToday - 1 - i % 3;
        r.start = static_cast<std::int32_t>(data.size());
        data += "{\\rtf1\\ansi filler}";
        data += static_cast<char>(kTrailerWritable);
        r.end = static_cast<std::int32_t>(data.size());
        std::uint8_t bytes[kHeaderRecordSize];
        EncodeHeaderRecord(r, bytes);
        headers.append(reinterpret_cast<const char*>(bytes), kHeaderRecordSize);
    }
    test::WriteFileBytes(dataSet, data);
    test::WriteFileBytes(CompanionPath(dataSet, ".hd"), headers);
}

// Writes a random data set and its index list.
void MakeDataSet(Generator& g, const std::string& dataSet, IndexList& index) {
    // The clock is reset before every write, so modified dates fall in the last six days. A fifth
    // of pages are written twice at the same page number, each time with a new password choice and
    // deleted flag.
    FixedClock clock(kToday);
    PageStore store(FileSystem::Default(), clock);
    std::vector<std::string> lines;
    int pages = g.Int(0, 14);
    for (int n = 0; n < pages; ++n) {
        std::string id = g.Id();
        auto [plain, rich] = g.PageText();
        double created = kToday + g.Int(-6, 6);
        // Reminders: 40% fall within four days of kToday with a whole hour added as a fraction of
        // a day; of the rest, 10% are 0.5 and the others 0.
        double reminder = g.Chance(40) ? kToday + g.Int(-4, 4) + g.Int(0, 23) / 24.0 : (g.Chance(10) ? 0.5 : 0.0);
        int writes = g.Chance(20) ? 2 : 1;
        for (int w = 0; w < writes; ++w) {
            clock.Set(kToday + g.Int(-6, 0));
            std::string password = g.Chance(10) ? "Secret" : "";
            bool deleted = g.Chance(8);
            store.WritePage(dataSet, n, password, deleted, g.Chance(20), id, rich, reminder, created);
        }
        std::istringstream words(plain);
        for (std::string word; words >> word;) {
            std::string w = IndexWordOf(word);
            // Only index words longer than two characters get a "word=id" line.
            if (w.size() > 2) lines.push_back(w + "=" + id);
        }
    }
    if (pages > 0 && g.Chance(20)) store.PurgeDeletedHeaders(dataSet);  // stale index entries
    // Int(16 * 15, 600) appends 240 to 600 unfound pages.
    if (pages > 0 && g.Chance(25)) AppendUnfoundPages(dataSet, g.Int(16 * 15, 600));
    // Entries of pages that are gone, and lines the program never writes itself; IDs in small
    // letters sort among capitals in the index, out of the order of their bytes.
    static const char* const odd[] = {"Cat=",         "cat", "=", "dog=1234", "comp=0000000Axyz", "compass=01010101=x",
                                      "cat=0000000a", "cat=0000000B", ""};
    // 0 to 6 extra lines: 60% are "cat=" or "computer=" with a random ID, the rest an odd line,
    // half of them with an ID appended.
    int extra = g.Int(0, 6);
    for (int i = 0; i < extra; ++i) {
        if (g.Chance(60))
            lines.push_back(std::string(g.Chance(50) ? "cat" : "computer") + "=" + g.Id());
        else
            lines.push_back(std::string(g.Pick(odd)) + (g.Chance(50) ? g.Id() : ""));
    }
    // Shuffled so that the index file comes in no order, every line ended by "\r\n".
    std::shuffle(lines.begin(), lines.end(), g.Engine());
    std::string file;
    for (const std::string& line : lines) file += line + "\r\n";
    test::WriteFileBytes(CompanionPath(dataSet, ".idx"), file);
    if (pages > 0 && g.Chance(4)) std::remove(dataSet.c_str());  // phrase scans then fail
    LoadIndex(index, dataSet);
}

// Used only in failure output; messages show as their kind's number.
std::string Describe(const SearchOutcome& o) {
    std::ostringstream s;
    s << "found=" << o.found << " stopped=" << o.stopped << " noHighlight=" << o.noHighlight << " stored=["
      << o.storedText << "] working=[" << o.workingText << "] ids=";
    for (std::string_view id : o.ids) s << id << ",";
    s << " messages=";
    for (const SearchMessage& m : o.messages) s << static_cast<int>(m.kind) << ",";
    return s.str();
}

unsigned Seed() {
    const char* fixed = std::getenv("JB_SEED");
    // strtoul reads JB_SEED as decimal; text that is not a number gives seed 0.
    return fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
}

// Random queries on one data set, each compared with the twin; counts cases and hits.
void CompareQueries(Generator& g, const std::string& dataSet, const IndexList& index, int queries, int round,
                    int& cases, int& found) {
    // previousStored starts as "cat " and then follows the stored text of the last search that
    // found pages, so a refinement builds on a real earlier query. Each dialog filter is set in
    // one query of ten.
    PageStore store;
    std::string previousStored = "cat ";
    for (int q = 0; q < queries; ++q) {
        SearchSettings settings;
        settings.sortChoice = g.Int(0, 3);
        settings.dateKind = g.Int(0, 2);
        settings.dateOrder = g.Chance(50) ? DateOrder::kDayFirst : DateOrder::kMonthFirst;
        if (g.Chance(10)) settings.after = kToday + g.Int(-5, 5);
        if (g.Chance(10)) settings.before = kToday + g.Int(-5, 5);
        if (g.Chance(10)) settings.refine = previousStored;
        settings.searchMessages = g.Chance(80);
        settings.today = kToday;
        const std::string query = g.Query(settings.dateOrder);

        // Both engines get identical inputs, including the same store and index entries.
        SearchOutcome fast = RunSearch(query, settings, dataSet, index.Entries(), store);
        SearchOutcome twin = literal::LiteralSearch(query, settings, dataSet, index.Entries(), store);
        ++cases;
        if (fast.found) {
            ++found;
            previousStored = fast.storedText;
        }
        // ASSERT only leaves this helper, so callers check HasFatalFailure to stop the whole test
        // at the first difference.
        ASSERT_EQ(fast, twin) << "round " << round << " query [" << query << "]\n fast: " << Describe(fast)
                              << "\n twin: " << Describe(twin);
    }
}

TEST(SearchDifferential, FastSearchMatchesLiteralTwin) {
    const unsigned seed = Seed();
    SCOPED_TRACE("JB_SEED=" + std::to_string(seed));
    Generator g(seed);
    int cases = 0;
    int found = 0;
    // 1000 rounds of 20 queries, each round in a fresh temporary directory with its own data set
    // and index.
    for (int round = 0; round < 1000; ++round) {
        test::TempDir dir;
        const std::string dataSet = dir.File("data.jb");
        IndexList index;
        MakeDataSet(g, dataSet, index);
        CompareQueries(g, dataSet, index, 20, round, cases, found);
        if (HasFatalFailure()) return;
    }
    std::cout << "differential cases: " << cases << " (" << found << " with pages found), seed " << seed << "\n";
    EXPECT_GT(found, cases / 10);  // the generator must make queries that hit
}

TEST(SearchDifferential, KeptHeadersMatchLiteralTwin) {
    // The same comparison with the header records kept between searches: kept at once after the
    // data set is written (a clock tick later, so that no later write can look the same), and
    // then after a page is written again, which the searches must see.
    const unsigned seed = Seed();
    SCOPED_TRACE("JB_SEED=" + std::to_string(seed));
    Generator g(seed);
    int cases = 0;
    int found = 0;
    // Fewer rounds than the first test, each with 10 queries before the rewrite and 10 after.
    for (int round = 0; round < 60; ++round) {
        test::TempDir dir;
        const std::string dataSet = dir.File("data.jb");
        IndexList index;
        MakeDataSet(g, dataSet, index);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        PageStore store;
        auto kept = CurrentHeaders(store, dataSet, std::chrono::nanoseconds(0));
        CompareQueries(g, dataSet, index, 10, round, cases, found);
        if (HasFatalFailure()) return;
        // The rewrite needs at least one page and a data file that MakeDataSet did not remove.
        if (store.PageCount(dataSet) > 0 && test::FileExists(dataSet)) {
            // Comparing the pointers checks that the same kept object comes back, not just equal
            // contents.
            EXPECT_EQ(CurrentHeaders(store, dataSet).get(), kept.get()) << "round " << round;  // still kept
            // Another page's ID, or a page deleted, in the same place: the file keeps its size.
            const int n = g.Int(0, store.PageCount(dataSet) - 1);
            FixedClock clock(kToday + g.Int(-3, 3));
            PageStore writer(FileSystem::Default(), clock);
            auto [plain, rich] = g.PageText();
            writer.WritePage(dataSet, n, "", g.Chance(30), false, g.Id(), rich, 0, kToday);
            // The index is not updated after the rewrite, so its entries may still name the page's
            // old ID.
            CompareQueries(g, dataSet, index, 10, round, cases, found);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(found, cases / 10);
}

}  // namespace
}  // namespace jb::search
