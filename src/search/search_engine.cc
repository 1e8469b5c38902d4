#include "search/search_engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <utility>

#include "search/id_order.h"
#include "search/pages_by_id.h"
#include "search/phrase_filter.h"
#include "search/phrase_scan.h"
#include "store/dataset_paths.h"
#include "store/header_cache.h"

namespace jb::search {

SearchMessage DateFormatMessage() {
    return {MessageKind::kDateFormat, "Jotterbase",
            "The date you have typed in is not in the correct format. The correct format for typing dates is "
            "dd/mm/yyyy or mm/dd/yyyy depending on your locale and system configuration.",
            false};
}
SearchMessage InvalidDateMessage(const std::string& dateText) {
    return {MessageKind::kInvalidDate, "Jotterbase", "'" + dateText + "' is not a valid date", true};
}
SearchMessage HeaderMissingMessage() {
    return {MessageKind::kHeaderMissing, "Jotterbase", "Error 5 has occurred; the header file is missing or already open.",
            true};
}
SearchMessage DataFileMissingMessage() {
    return {MessageKind::kDataFileMissing, "Jotterbase",
            "Error 5.1 has occurred; the data-file is missing or already open.", true};
}
SearchMessage NoPagesMessage() {
    return {MessageKind::kNoPages, "Jotterbase search", "No pages were found that match the query", false};
}

long long DayOf(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return 0;
    return static_cast<long long>(std::trunc(value));
}

namespace {

// IDs as views of the index's entries and of the header records, which both outlive the search:
// a word may find hundreds of thousands, and none of them is made into a string.
using IdList = std::vector<std::string_view>;

double DateOfKind(const HeaderRecord& r, DateKind kind) {
    switch (kind) {
        case DateKind::kReminder: return r.reminder;
        case DateKind::kCreation: return r.created;
        case DateKind::kModification: return r.modified;
    }
    return 0;
}

// IDs, and whether they are known to be each once and in order: a word's, and what AND leaves
// of them. Lists known to be so are merged without being looked through first.
struct Hits {
    IdList ids;
    bool ordered = false;
};

// Every element of R equal to some h, for each h of H in H's order.
void KeepInOrderOf(Hits& r, const Hits& h) {
    IdList kept;
    if ((r.ordered || StrictlyAscending(r.ids)) && (h.ordered || StrictlyAscending(h.ids))) {
        // Each ID once in each, both in order (the words of an AND): one merge of the two.
        std::set_intersection(h.ids.begin(), h.ids.end(), r.ids.begin(), r.ids.end(), std::back_inserter(kept), IdLess);
        r.ordered = true;
    } else {
        std::unordered_map<std::string_view, std::size_t> count;
        count.reserve(r.ids.size());
        for (std::string_view id : r.ids) ++count[id];
        for (std::string_view id : h.ids) {
            auto it = count.find(id);
            if (it != count.end()) kept.insert(kept.end(), it->second, id);
        }
        r.ordered = false;
    }
    r.ids.swap(kept);
}

// For each element of H that occurs in R, its first occurrence in R is removed.
void RemoveFirstOccurrences(IdList& r, const IdList& h) {
    std::unordered_map<std::string_view, std::size_t> remove;
    remove.reserve(h.size());
    for (std::string_view id : h) ++remove[id];
    IdList kept;
    kept.reserve(r.size());
    for (std::string_view id : r) {
        auto it = remove.find(id);
        if (it != remove.end() && it->second > 0) {
            --it->second;
            continue;
        }
        kept.push_back(id);
    }
    r.swap(kept);
}

void Combine(Hits& r, Hits&& h, char op) {
    if (r.ids.empty()) {
        r = std::move(h);
        return;
    }
    if (h.ids.empty()) {
        if (op == '+') r.ids.clear();
        return;
    }
    switch (op) {
        case '-': RemoveFirstOccurrences(r.ids, h.ids); break;  // what is left keeps its order
        case '+': KeepInOrderOf(r, h); break;
        case '?':
            r.ids.insert(r.ids.end(), h.ids.begin(), h.ids.end());
            r.ordered = false;
            break;
        default: break;  // '!' and '&' leave the result as it is
    }
}

class Search {
public:
    Search(const SearchSettings& settings, const std::string& dataSet, const WordIndex& index, PageStore& store)
        : s_(settings),
          dataSet_(dataSet),
          index_(index),
          store_(store),
          snapshot_(CurrentHeaders(store, dataSet)),
          headers_(snapshot_->Records()) {
        headerPath_ = CompanionPath(dataSet, ".hd");
    }

    SearchOutcome Run(const std::string& queryText);

private:
    // FindPageById: -1 without a header file, -2 when no page has the ID.
    int FindPage(std::string_view id) {
        if (!snapshot_->FileExists()) return -1;
        if (!idTable_) idTable_ = &snapshot_->IdTable();
        return idTable_->Find(id);
    }

    const PagesById& PagesInIdOrder() {
        if (!pagesById_) pagesById_ = PagesByIdOf(snapshot_);
        return *pagesById_;
    }

    Hits WordHits(const QueryTerm& term);
    Hits PhraseHits(const QueryTerm& term);
    void AppendRelative(const RelativeDate& rel);
    bool DateFilter(const std::string& dateText, DateComparison comparison, DateKind kind);
    void SortResult(int sortKey);

    const SearchSettings& s_;
    const std::string& dataSet_;
    const WordIndex& index_;
    PageStore& store_;
    // The header records as the file holds them now, shared with later searches while it stays
    // unchanged.
    std::shared_ptr<const HeaderSnapshot> snapshot_;
    const std::vector<HeaderRecord>& headers_;
    const PageIdTable* idTable_ = nullptr;
    std::shared_ptr<const PagesById> pagesById_;  // made when first needed
    std::string headerPath_;
    Hits r_;
    SearchOutcome out_;
};

Hits Search::WordHits(const QueryTerm& term) {
    std::string word = term.text;
    for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    std::vector<std::string_view> found;
    if (term.kind == TermKind::kPrefix) {
        auto star = word.find('*');
        // Only a "*" at the end can match: the rest of the word must fit in the first
        // (position - 1) characters of an entry's word.
        if (star + 1 != word.size()) return {{}, true};
        word.erase(star, 1);
        index_.PrefixIds(word, found);
    } else {
        index_.WordIds(word, found);
    }
    if (found.size() == 1 && FindPage(found[0]) == -2) found.clear();
    return {SortedUniqueIds(std::move(found)), true};
}

Hits Search::PhraseHits(const QueryTerm& term) {
    std::string phrase;
    for (char c : term.text)
        if (!IsQuoteChar(c)) phrase += c;
    if (!store_.Files().Open(headerPath_, OpenMode::kRead)) {
        out_.messages.push_back(HeaderMissingMessage());
        return {};
    }
    auto data = store_.Files().Open(dataSet_, OpenMode::kRead);
    if (!data) {
        out_.messages.push_back(DataFileMissingMessage());
        return {};
    }
    // An empty phrase ("") is no text to find, as an empty word is: it finds no page. Every
    // page's text holds the empty string, deleted pages included.
    if (phrase.empty()) return {};
    Hits hits;  // in page order
    // Helper threads read the data file through files of their own, at the same time. Only the
    // plain file system's files are read at once: another's (a test's) take turns, as before.
    std::function<std::unique_ptr<File>()> openAnother;
    if (&store_.Files() == &FileSystem::Default())
        openAnother = [&] { return store_.Files().Open(dataSet_, OpenMode::kRead); };
    PhraseCachePolicy policy;
    policy.makeCache = s_.makePhraseCache;
    for (int n : FindPhrasePages(store_.Files(), *data, dataSet_, snapshot_, phrase, openAnother, policy))
        hits.ids.push_back(headers_[n].IdView());
    return hits;
}

void Search::AppendRelative(const RelativeDate& rel) {
    const long long target = DayOf(s_.today + rel.offset);
    for (const HeaderRecord& h : headers_)
        if (DayOf(DateOfKind(h, rel.kind)) == target) r_.ids.push_back(h.IdView());
    out_.noHighlight = true;
}

bool Search::DateFilter(const std::string& dateText, DateComparison comparison, DateKind kind) {
    if (dateText.size() != 10) {
        out_.messages.push_back(DateFormatMessage());
        return true;
    }
    out_.noHighlight = true;
    std::optional<double> date = ParseShortDate(dateText, s_.dateOrder);
    if (!date) {
        out_.messages.push_back(InvalidDateMessage(dateText));
        return false;
    }
    const long long day = DayOf(*date);
    std::vector<std::uint8_t> kept(headers_.size());  // by page
    for (std::size_t n = 0; n < headers_.size(); ++n) {
        double value = DateOfKind(headers_[n], kind);
        if (kind == DateKind::kReminder && value < 1.0) continue;
        long long d = DayOf(value);
        kept[n] = comparison == DateComparison::kOnOrBefore ? d <= day
                  : comparison == DateComparison::kOnOrAfter ? d >= day
                                                              : d == day;
    }
    // The candidates' IDs sorted, each once: the kept pages in ID order, pages with equal IDs
    // giving one.
    Hits sorted{{}, true};
    std::uint64_t lastKey = 0;
    for (const PagesById::Entry& e : PagesInIdOrder().Entries()) {
        if (!kept[e.page]) continue;
        const std::uint64_t key = PagesById::IdKeyOf(e.Key());
        if (!sorted.ids.empty() && key == lastKey) continue;
        sorted.ids.push_back(e.Id());
        lastKey = key;
    }
    // Kept in the result's order; an empty result takes the candidates (each once) as they are.
    if (r_.ids.empty())
        r_ = std::move(sorted);
    else
        KeepInOrderOf(r_, sorted);
    return true;
}

// A result of at least one ID for this many pages finds its pages by walking them in ID order;
// fewer look each ID up.
constexpr std::size_t kWalkRatio = 32;

void Search::SortResult(int sortKey) {
    // The positions in R of the IDs that name a page, ordered; then the IDs are moved once.
    const std::size_t n = r_.ids.size();
    std::vector<int> page(n);
    std::vector<std::uint32_t> kept;
    kept.reserve(n);
    if (r_.ordered && snapshot_->FileExists() && n * kWalkRatio >= headers_.size()) {
        // Many IDs, in order: one walk through the pages in ID order finds them all.
        PagesById::Walker walker(PagesInIdOrder());
        for (std::size_t i = 0; i < n; ++i)
            if ((page[i] = walker.PageOf(r_.ids[i])) >= 0) kept.push_back(static_cast<std::uint32_t>(i));
    } else {
        constexpr std::size_t kAhead = 16;  // lookups whose slots are on their way from memory
        if (snapshot_->FileExists())
            for (std::size_t i = 0; i < std::min(n, kAhead); ++i) snapshot_->IdTable().Prefetch(r_.ids[i]);
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kAhead < n && snapshot_->FileExists()) snapshot_->IdTable().Prefetch(r_.ids[i + kAhead]);
            if ((page[i] = FindPage(r_.ids[i])) >= 0) kept.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::vector<std::uint32_t> order(kept.size());
    if (sortKey == 1 && kept.size() * 16 < headers_.size()) {
        // By page number, equal pages keeping their order; few results among many pages: radix
        // passes over the page numbers.
        std::vector<std::uint64_t> pages;
        pages.reserve(kept.size());
        for (std::uint32_t i : kept) pages.push_back(static_cast<std::uint64_t>(page[i]));
        const std::vector<std::uint32_t> byPage = RadixOrder(pages, std::bit_width(headers_.size()));
        for (std::size_t k = 0; k < byPage.size(); ++k) order[k] = kept[byPage[k]];
    } else if (sortKey == 1) {
        // By page number, equal pages keeping their order: a counting sort over the pages.
        std::vector<std::uint32_t> start(headers_.size() + 1, 0);
        for (std::uint32_t i : kept) ++start[static_cast<std::size_t>(page[i]) + 1];
        for (std::size_t p = 1; p < start.size(); ++p) start[p] += start[p - 1];
        for (std::uint32_t i : kept) order[start[static_cast<std::size_t>(page[i])]++] = i;
    } else {
        // Latest first, then greatest ID first: the kept IDs in descending order, then sorted
        // stably by their dates, latest first, in radix passes over the dates' bits.
        if (r_.ordered) {  // each ID once, ascending
            order.assign(kept.rbegin(), kept.rend());
        } else {
            IdList keptIds;
            keptIds.reserve(kept.size());
            for (std::uint32_t i : kept) keptIds.push_back(r_.ids[i]);
            const std::vector<std::uint32_t> byId = PositionsById(keptIds);
            for (std::size_t k = 0; k < byId.size(); ++k) order[k] = kept[byId[byId.size() - 1 - k]];
        }
        std::vector<std::uint64_t> latestFirst(n);  // by position in R
        for (std::uint32_t i : kept) {
            const HeaderRecord& h = headers_[static_cast<std::size_t>(page[i])];
            const double value = sortKey == 2 ? h.created : sortKey == 3 ? h.modified : sortKey == 4 ? h.reminder : 0.0;
            latestFirst[i] = ~DateKey(value);
        }
        StableSortByKey(order, latestFirst);
    }
    IdList sorted;
    sorted.reserve(order.size());
    for (std::uint32_t i : order) sorted.push_back(r_.ids[i]);
    r_.ids.swap(sorted);
    r_.ordered = false;
}

SearchOutcome Search::Run(const std::string& queryText) {
    ParsedQuery q = ParseQuery(queryText, s_.sortChoice, s_.refine ? &*s_.refine : nullptr);
    if (q.emptyText) {
        out_.noHighlight = true;
    } else {
        for (const RelativeDate& rel : q.relative) AppendRelative(rel);
        for (const QueryTerm& term : q.terms)
            Combine(r_, term.kind == TermKind::kPhrase ? PhraseHits(term) : WordHits(term), q.CombineOp(term));
        for (const DateCondition& c : q.conditions)
            if (!DateFilter(c.dateText, c.comparison, c.kind)) {
                out_.stopped = true;
                return std::move(out_);
            }
    }
    const DateKind filterKind = s_.dateKind == 1 ? DateKind::kCreation
                                : s_.dateKind == 2 ? DateKind::kModification
                                                   : DateKind::kReminder;
    const std::pair<const std::optional<double>*, DateComparison> pickers[] = {
        {&s_.after, DateComparison::kOnOrAfter}, {&s_.before, DateComparison::kOnOrBefore}};
    for (const auto& [picked, comparison] : pickers) {
        if (!*picked) continue;
        if (!DateFilter(ShortDateText(**picked, s_.dateOrder), comparison, filterKind)) {
            out_.stopped = true;
            return std::move(out_);
        }
    }
    out_.workingText = q.workingText;
    if (r_.ids.size() >= 2) SortResult(q.sortKey);
    // A result left with one ID that names no page counts as empty, as does one that sorting
    // emptied.
    if (r_.ids.size() == 1 && FindPage(r_.ids[0]) < 0) r_.ids.clear();
    if (r_.ids.empty()) {
        if (s_.searchMessages) out_.messages.push_back(NoPagesMessage());
        return std::move(out_);
    }
    out_.found = true;
    out_.storedText = q.StoredText();
    out_.ids.reserve(r_.ids.size());
    for (std::string_view id : r_.ids) out_.ids.push_back(id);
    return std::move(out_);
}

}  // namespace

SearchOutcome RunSearch(const std::string& queryText, const SearchSettings& settings, const std::string& dataSet,
                        const WordIndex& index, PageStore& store) {
    return Search(settings, dataSet, index, store).Run(queryText);
}

}  // namespace jb::search
