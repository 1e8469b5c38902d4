// The word index and the search at the benchmark sizes, each beside the literal twin where the
// twin finishes in reasonable time, and the phrase scan beside grep over the same data file.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "datasets/index_rebuild.h"
#include "generator/data_set_generator.h"
#include "search/literal_search.h"
#include "search/phrase_cache.h"
#include "search/phrase_filter.h"
#include "search/search_engine.h"
#include "store/dataset_caches.h"
#include "store/dataset_paths.h"
#include "store/header_cache.h"
#include "store/index_check_record.h"
#include "store/index_file.h"
#include "store/index_tail_merge.h"
#include "store/index_words.h"
#include "store/memory_tuning.h"

namespace jb::bench {
namespace {

// Loads the index of a copy made moments ago once, as its user's first start would: the check
// of the index file leaves the record that spares it at every later start.
void SettledLoad(const std::string& dataSet) {
    IndexList list;
    LoadIndex(list, dataSet);
    list.Entries().Size();
}

// One scratch copy of the data set per size, with an index file (rebuilt when the cached data
// set has none), and its index list loaded once.
struct Prepared {
    std::unique_ptr<ScratchCopy> copy;
    IndexList index;
    std::string word;   // a word of middling frequency
    std::string words[3];
    std::string phrase;
    double phraseCacheSeconds = 0;  // making the phrase cache
    double phraseCacheMB = 0;
};

// A phrase the generated text holds on a few pages in a million: three of its common words,
// one after another (the same phrase as FTS5's).
const char* const kFoundPhrase = "\"the tax return\"";

Prepared& Prepare(const std::string& dataSet) {
    static std::map<std::string, std::unique_ptr<Prepared>> cache;
    auto& p = cache[dataSet];
    if (p) return *p;
    p = std::make_unique<Prepared>();
    p->copy = std::make_unique<ScratchCopy>(dataSet);
    const std::string ds = p->copy->DataSet();
    if (FileSystem::Default().FileSize(CompanionPath(ds, ".idx")) <= 0) RebuildIndex(ds);
    LoadIndex(p->index, ds);
    const QueryWords picked = PickQueryWords(ds);
    p->word = picked.word;
    for (int i = 0; i < 3; ++i) p->words[i] = picked.words[i];
    p->phrase = "\"" + p->words[0] + " " + p->words[1] + "\"";
    // The phrase cache is made once, as the first phrase search would make it; the searches
    // measured use it.
    const auto start = std::chrono::steady_clock::now();
    if (!search::MakePhraseCache(ds, PageStore().ReadAllHeaders(ds))) throw std::runtime_error("no phrase cache");
    p->phraseCacheSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    p->phraseCacheMB = static_cast<double>(FileSystem::Default().FileSize(PhraseCachePath(ds))) / 1e6;
    // A header file written moments ago is read again at every search until it has settled;
    // a user's data set has settled long before the search, so the copy is given that time.
    std::this_thread::sleep_for(kSettleTime);
    SettledLoad(ds);
    return *p;
}

search::SearchSettings Settings() {
    search::SearchSettings s;
    s.today = Clock::System().Today();
    return s;
}

void LoadIndexBench(benchmark::State& state, const std::string& dataSet) {
    Prepared& p = Prepare(dataSet);
    for (auto _ : state) {
        IndexList list;
        LoadIndex(list, p.copy->DataSet());
        benchmark::DoNotOptimize(list.Entries().Size());
    }
    state.counters["entries"] = static_cast<double>(p.index.Entries().Size());
}

// The load at a user's first start with this index file: no check record yet, the file is read.
void LoadIndexFirstBench(benchmark::State& state, const std::string& dataSet) {
    Prepared& p = Prepare(dataSet);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(IndexCheckRecordPath(p.copy->DataSet()));
        state.ResumeTiming();
        IndexList list;
        LoadIndex(list, p.copy->DataSet());
        benchmark::DoNotOptimize(list.Entries().Size());
    }
    SettledLoad(p.copy->DataSet());
}

// Another copy, after 15% more pages came in through jotterbase-cli add and import: each page's
// entries appended to the index file as those commands append them (a batch of 500 pages at a
// time, as an import batches its writes), each batch followed by the merge they run
// (MergeLongIndexTail). The pages are copies of 15% of the pages (those whose ID falls into 15
// of 100 buckets) under new IDs.
struct AfterImport {
    std::unique_ptr<ScratchCopy> copy;
    IndexList index;
    double seconds = 0;  // the appends and merges
    int merges = 0;
    int pages = 0;
    std::int64_t tailBytes = 0;
};

AfterImport& PrepareAfterImport(const std::string& dataSet) {
    static std::map<std::string, std::unique_ptr<AfterImport>> cache;
    auto& a = cache[dataSet];
    if (a) return *a;
    Prepared& p = Prepare(dataSet);
    a = std::make_unique<AfterImport>();
    a->copy = std::make_unique<ScratchCopy>(dataSet);
    const std::string ds = a->copy->DataSet();
    const std::string indexPath = CompanionPath(ds, ".idx");
    std::filesystem::copy_file(CompanionPath(p.copy->DataSet(), ".idx"), indexPath,
                               std::filesystem::copy_options::overwrite_existing);
    // The entries of the new pages: (new ID, offset, length) into one arena of lines.
    struct Entry {
        std::uint32_t page;
        std::uint32_t length;
        std::uint64_t at;
    };
    std::vector<Entry> entries;
    std::string arena;
    p.index.Entries().ForEach([&](std::string_view line) {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || line.size() - eq - 1 != 8) return;
        const std::uint32_t id = static_cast<std::uint32_t>(std::strtoul(std::string(line.substr(eq + 1)).c_str(), nullptr, 16));
        if (((id * 2654435761u) >> 16) % 100 >= 15) return;
        const std::uint32_t page = id ^ 0xA5A5A5A5u;
        char text[24];
        std::snprintf(text, sizeof text, "=%08X\r\n", page);
        entries.push_back(Entry{page, static_cast<std::uint32_t>(eq + 11), arena.size()});
        arena.append(line.substr(0, eq));
        arena.append(text);
    });
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.page < y.page; });
    const auto started = std::chrono::steady_clock::now();
    std::string batch;
    int inBatch = 0;
    auto flush = [&] {
        const int fd = ::open(indexPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 || ::write(fd, batch.data(), batch.size()) != static_cast<ssize_t>(batch.size()) || ::fdatasync(fd) != 0)
            throw std::runtime_error("cannot append to " + indexPath);
        ::close(fd);
        a->merges += MergeLongIndexTail(ds) ? 1 : 0;
        batch.clear();
        inBatch = 0;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == 0 || entries[i].page != entries[i - 1].page) {
            if (inBatch == 500) flush();
            ++inBatch;
            ++a->pages;
        }
        batch.append(arena, entries[i].at, entries[i].length);
    }
    if (!batch.empty()) flush();
    a->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::this_thread::sleep_for(kSettleTime);
    SettledLoad(ds);
    LoadIndex(a->index, ds);
    a->tailBytes = a->index.Entries().MappedTailBytes();
    return *a;
}

void AfterImportCounters(benchmark::State& state, const AfterImport& a) {
    state.counters["pages_added"] = a.pages;
    state.counters["merges"] = a.merges;
    state.counters["append_and_merge_s"] = a.seconds;
    state.counters["tail_MB"] = static_cast<double>(a.tailBytes) / 1048576.0;
}

void LoadIndexAfterImportBench(benchmark::State& state, const std::string& dataSet) {
    AfterImport& a = PrepareAfterImport(dataSet);
    for (auto _ : state) {
        IndexList list;
        LoadIndex(list, a.copy->DataSet());
        benchmark::DoNotOptimize(list.Entries().Size());
    }
    AfterImportCounters(state, a);
}

void SearchWordAfterImportBench(benchmark::State& state, const std::string& dataSet) {
    Prepared& p = Prepare(dataSet);
    AfterImport& a = PrepareAfterImport(dataSet);
    const search::SearchSettings s = Settings();
    PageStore store;
    std::size_t found = 0;
    for (auto _ : state) {
        search::SearchOutcome o = search::RunSearch(p.word, s, a.copy->DataSet(), a.index.Entries(), store);
        found = o.ids.size();
        benchmark::DoNotOptimize(o.ids.size());
    }
    state.counters["pages"] = static_cast<double>(found);
    AfterImportCounters(state, a);
}

void SaveIndexBench(benchmark::State& state, const std::string& dataSet) {
    Prepared& p = Prepare(dataSet);
    for (auto _ : state) {
        state.PauseTiming();
        IndexList list;
        LoadIndex(list, p.copy->DataSet());
        state.ResumeTiming();
        SaveIndex(list, p.copy->DataSet());
    }
}

void AddPageWordsBench(benchmark::State& state, const std::string& dataSet) {
    Prepared& p = Prepare(dataSet);
    // The words of 2,000 entries spread over the list, taken in one walk.
    const std::size_t size = p.index.Entries().Size();
    std::vector<std::size_t> wanted;
    for (std::size_t i = 0; i < 2000; ++i) wanted.push_back((i * 7919) % size);
    std::sort(wanted.begin(), wanted.end());
    std::string text;
    std::size_t at = 0, next = 0;
    p.index.Entries().ForEach([&](std::string_view line) {
        for (; next < wanted.size() && wanted[next] == at; ++next) text += std::string(EntryWord(line)) + " ";
        ++at;
    });
    unsigned id = 0;
    for (auto _ : state) {
        char idText[16];
        std::snprintf(idText, sizeof idText, "F%07X", id++);
        AddPageWords(p.index, p.copy->DataSet(), idText, text);
    }
}

void LookupBench(benchmark::State& state, const std::string& dataSet, bool prefix) {
    Prepared& p = Prepare(dataSet);
    std::vector<std::string_view> ids;
    for (auto _ : state) {
        ids.clear();
        if (prefix)
            p.index.Entries().PrefixIds("comp", ids);
        else
            p.index.Entries().WordIds(p.word, ids);
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["hits"] = static_cast<double>(ids.size());
}

enum class Query { kWord, kPrefix, kAnd, kOr, kPhrase, kPhraseFound, kDateKeyword, kDateFilterSorted };

std::string QueryText(Prepared& p, Query q) {
    switch (q) {
        case Query::kWord: return p.word;
        case Query::kPrefix: return "comp*";
        case Query::kAnd: return p.words[0] + " and " + p.words[1] + " and " + p.words[2];
        case Query::kOr: return p.words[0] + " or " + p.words[1] + " or " + p.words[2];
        case Query::kPhrase: return p.phrase;
        case Query::kPhraseFound: return kFoundPhrase;
        case Query::kDateKeyword: return "modified>=" + ShortDateText(Clock::System().Today() - 3650, LocaleDateOrder());
        case Query::kDateFilterSorted: return "";
    }
    return "";
}

void SearchBench(benchmark::State& state, const std::string& dataSet, Query q, bool twin) {
    Prepared& p = Prepare(dataSet);
    search::SearchSettings s = Settings();
    if (q == Query::kDateFilterSorted) {
        s.dateKind = 2;
        s.sortChoice = 2;
        s.after = s.today - 3650;
    }
    const std::string text = QueryText(p, q);
    PageStore store;
    std::size_t found = 0;
    for (auto _ : state) {
        search::SearchOutcome o = twin ? search::literal::LiteralSearch(text, s, p.copy->DataSet(), p.index.Entries(), store)
                                       : search::RunSearch(text, s, p.copy->DataSet(), p.index.Entries(), store);
        found = o.ids.size();
        benchmark::DoNotOptimize(o.ids.size());
    }
    state.counters["pages"] = static_cast<double>(found);
    if (q == Query::kPhrase || q == Query::kPhraseFound) {
        state.counters["cache_build_ms"] = p.phraseCacheSeconds * 1000;
        state.counters["cache_MB"] = p.phraseCacheMB;
        if (!twin) state.counters["bodies_searched"] = static_cast<double>(search::LastPhraseSearch().searched);
    }
}

// The first phrase search of a data set that has no phrase cache (a new or packed data set, or
// a copy that left its cache behind): the cache is removed and forgotten before each search.
void SearchPhraseFirstBench(benchmark::State& state, const std::string& dataSet) {
    Prepared& p = Prepare(dataSet);
    const search::SearchSettings s = Settings();
    const std::string ds = p.copy->DataSet();
    PageStore store;
    std::size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        search::ForgetPhraseCaches();
        std::filesystem::remove(PhraseCachePath(ds));
        state.ResumeTiming();
        search::SearchOutcome o = search::RunSearch(p.phrase, s, ds, p.index.Entries(), store);
        found = o.ids.size();
        benchmark::DoNotOptimize(o.ids.size());
    }
    state.counters["pages"] = static_cast<double>(found);
    state.counters["bodies_searched"] = static_cast<double>(search::LastPhraseSearch().searched);
    // The rows after this one search with the cache.
    search::ForgetPhraseCaches();
    if (!search::MakePhraseCache(ds, PageStore().ReadAllHeaders(ds))) state.SkipWithError("no phrase cache");
}

void GrepBench(benchmark::State& state, const std::string& dataSet) {
    Prepared& p = Prepare(dataSet);
    std::string phrase = p.phrase.substr(1, p.phrase.size() - 2);
    const std::string command = "grep -c -F -i '" + phrase + "' '" + p.copy->DataSet() + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) > 256) state.SkipWithError("grep failed");
}

}  // namespace
}  // namespace jb::bench

int main(int argc, char** argv) {
    using namespace jb::bench;
    jb::KeepLargeAllocationsInProcess();
    for (int pages : BenchSizes()) {
        const std::string dataSet = CachedDataSet(pages);
        const std::string n = "/" + std::to_string(pages);
        auto reg = [&](const std::string& name, auto fn, auto... args) {
            return benchmark::RegisterBenchmark((name + n).c_str(), fn, dataSet, args...)->Unit(benchmark::kMillisecond);
        };
        reg("LoadIndex", LoadIndexBench)->Iterations(3);
        reg("LoadIndex_first_start", LoadIndexFirstBench)->Iterations(3);
        reg("SaveIndex", SaveIndexBench)->Iterations(3);
        reg("AddPageWords_2000", AddPageWordsBench);
        reg("WordIds", LookupBench, false);
        reg("PrefixIds_comp", LookupBench, true);
        const std::pair<const char*, Query> queries[] = {
            {"Search_word", Query::kWord},         {"Search_prefix_comp", Query::kPrefix},
            {"Search_and3", Query::kAnd},          {"Search_or3", Query::kOr},
            {"Search_phrase", Query::kPhrase},     {"Search_phrase_found", Query::kPhraseFound},
            {"Search_date_keyword", Query::kDateKeyword},
            {"Search_after_sorted_by_modified", Query::kDateFilterSorted}};
        for (const auto& [name, q] : queries) {
            reg(name, SearchBench, q, false);
            reg(std::string(name) + "_twin", SearchBench, q, true)->Iterations(1);
        }
        reg("Search_phrase_first_without_cache", SearchPhraseFirstBench)->Iterations(3);
        reg("grep_c_F_i_phrase", GrepBench)->Iterations(5);
        reg("LoadIndex_after_cli_import_15pct", LoadIndexAfterImportBench)->Iterations(3);
        reg("Search_word_after_cli_import_15pct", SearchWordAfterImportBench);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
