/*
 * Runs one query against a data set step by step and gathers the matching page IDs. LiteralSearch
 * makes a fresh SearchForm, which copies every index line, and calls Button1Click once.
 * Button1Click lowercases the query and rewrites its operator words. It takes out relative-date
 * and sort keywords, splits what is left into word and phrase terms, and merges each term's hits
 * into recList_ with AddToRecList. Date conditions from the query as typed, then the after and
 * before settings, narrow recList_ through GetDates. recList_ and out_ build up across these
 * steps, so their order decides the result.
 */
#include "search/literal_search.h"

#include <cmath>
#include <set>
#include <vector>

#include "store/dataset_paths.h"
#include "store/index_words.h"

namespace jb::search::literal {

namespace {

using StringList = std::vector<std::string>;

// 1-based string helpers in the manner of the language the program was first written in.
int Pos(const std::string& sub, const std::string& s) {
    // The result is 1-based, and 0 means not found; for example, Pos("and", "x and") is 3.
    auto p = s.find(sub);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}
// An index outside 1..size does nothing; a count past the end erases to the end of the string.
void Delete(std::string& s, int index, int count) {
    if (index < 1 || index > static_cast<int>(s.size())) return;
    s.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}
// The index must lie in 1..size+1; 1 inserts at the front.
void Insert(const std::string& what, std::string& s, int index) { s.insert(static_cast<std::size_t>(index - 1), what); }
// An index below 1 counts as 1, an index past the end gives "", and a negative count gives ""; for
// example, Copy("abcdef", 5, 10) is "ef".
std::string Copy(const std::string& s, int index, int count) {
    if (index < 1) index = 1;
    if (index > static_cast<int>(s.size())) return "";
    return s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(std::max(count, 0)));
}
// Only ASCII letters change case; bytes above 127 stay as they are.
std::string LowerCase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
std::string UpperCase(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}
bool IsQuote(char c) { return c == '"' || c == '\'' || c == '`'; }
// '=' and the NUL byte end a term but are no operators, and '&' is an operator that ends nothing,
// so it only counts as a term's first character.
bool IsSeparator(char c) { return c == 0 || c == ' ' || c == '!' || c == '+' || c == '-' || c == '=' || c == '?'; }
bool IsOperator(char c) { return c == '!' || c == '&' || c == '+' || c == '-' || c == '?'; }

// op is the operator that came before the term, or '?'.
struct Term {
    std::string text;
    char op;
    char kind;  // 'w' word, 'p' phrase
};

class SearchForm {
public:
    // The form holds references to all four arguments, so they must outlive it; LiteralSearch uses
    // the form within one expression. Every word lookup then scans the copied lines.
    SearchForm(const SearchSettings& s, const std::string& ds, const WordIndex& index, PageStore& store)
        : s_(s), ds_(ds), store_(store) {
        index.ForEach([&](std::string_view line) { indexList_.emplace_back(line); });
    }

    SearchOutcome Button1Click(const std::string& searchTerm);

private:
    // Kind 'r' reads the reminder, 'm' the modified date and any other kind the created date; the
    // store's status comes back as an int, and SortRecList treats non-zero as a failed read.
    int ReadDate(int n, char kind, double& value) {
        if (kind == 'r') return static_cast<int>(store_.ReadReminderAt(ds_, n, value));
        if (kind == 'm') return static_cast<int>(store_.ReadModifiedAt(ds_, n, value));
        return static_cast<int>(store_.ReadCreatedAt(ds_, n, value));
    }

    // Compares the short date text, so the time of day plays no part. Matching IDs are appended to
    // recList_ with no check for duplicates.
    void GetXDates(int offset, char kind) {
        std::string target = ShortDateText(s_.today + offset, s_.dateOrder);
        int count = store_.PageCount(ds_);
        for (int n = 0; n < count; ++n) {
            double value = 0;
            ReadDate(n, kind, value);
            if (ShortDateText(value, s_.dateOrder) == target) recList_.push_back(store_.PageIdAt(ds_, n));
        }
        out_.noHighlight = true;
    }

    // Returns false when the search must stop.
    bool GetDates(const std::string& dateText, char comparison, char kind) {
        // Text that is not exactly 10 characters adds a message but returns true, so the search
        // goes on without this condition.
        if (dateText.size() != 10) {
            out_.messages.push_back(DateFormatMessage());
            return true;
        }
        out_.noHighlight = true;
        auto parsed = ParseShortDate(dateText, s_.dateOrder);
        // Text of the right length that does not parse stops the whole search.
        if (!parsed) {
            out_.messages.push_back(InvalidDateMessage(dateText));
            return false;
        }
        CivilDate d = CivilFromDate(*parsed);
        std::set<std::string> dateList;
        int count = store_.PageCount(ds_);
        for (int n = 0; n < count; ++n) {
            double value = 0;
            ReadDate(n, kind, value);
            // For reminders, values below 1.0 are skipped, so those pages match no reminder
            // condition.
            if (kind == 'r' && value < 1.0) continue;
            CivilDate p = CivilFromDate(value);
            auto pk = std::make_tuple(p.year, p.month, p.day);
            auto dk = std::make_tuple(d.year, d.month, d.day);
            // 'g' keeps pages on or before the date, 's' pages on or after it, and 'e' the same
            // day; the comparison uses (year, month, day) tuples.
            bool keep = (comparison == 'g' && pk <= dk) || (comparison == 's' && pk >= dk) ||
                        (comparison == 'e' && pk == dk);
            if (keep) dateList.insert(store_.PageIdAt(ds_, n));
        }
        // An empty recList_, whether from no terms or terms that found nothing, takes every date
        // match. The loop then intersects in dateList's sorted ID order and keeps recList_'s
        // duplicates.
        if (recList_.empty()) recList_.assign(dateList.begin(), dateList.end());
        StringList newList;
        for (const std::string& c : dateList)
            for (const std::string& r : recList_)
                if (r == c) newList.push_back(r);
        recList_ = newList;
        return true;
    }

    // Only the first '*' is removed, and p keeps its 1-based place for the prefix test. A prefix
    // hit takes the entry's last 8 characters as its ID; an exact hit takes everything after the
    // entry's first '='.
    StringList MakeRecListForWord(std::string w) {
        StringList hitList;
        w = LowerCase(w);
        int p = Pos("*", w);
        if (p > 0) {
            Delete(w, p, 1);
            for (const std::string& entry : indexList_)
                if (EntryWordPrefix(entry, p) == w) hitList.push_back(Copy(entry, static_cast<int>(entry.size()) - 7, 8));
        } else {
            for (const std::string& entry : indexList_)
                if (EntryWord(entry) == w) hitList.push_back(Copy(entry, Pos("=", entry) + 1, 1 << 30));
        }
        return MakeWordRecList(hitList);
    }

    // A single hit is dropped when FindPageById returns -2. Two or more hits come back sorted,
    // each once.
    StringList MakeWordRecList(const StringList& hitList) {
        if (hitList.size() == 1) {
            if (store_.FindPageById(ds_, hitList[0]) == -2) return {};
            return hitList;
        }
        std::set<std::string> sorted(hitList.begin(), hitList.end());
        return StringList(sorted.begin(), sorted.end());
    }

    // Quote characters are removed anywhere in the phrase, and the match ignores ASCII case. Each
    // missing file adds its own message and yields no hits.
    StringList MakeRecListForPhrase(const std::string& phraseText) {
        std::string phrase;
        for (char c : phraseText)
            if (!IsQuote(c)) phrase += c;
        phrase = UpperCase(phrase);
        StringList hitList;
        if (!store_.Files().Open(CompanionPath(ds_, ".hd"), OpenMode::kRead)) {
            out_.messages.push_back(HeaderMissingMessage());
            return hitList;
        }
        if (!store_.Files().Open(ds_, OpenMode::kRead)) {
            out_.messages.push_back(DataFileMissingMessage());
            return hitList;
        }
        // An empty phrase finds nothing, as an empty word finds nothing.
        if (phrase.empty()) return hitList;
        int count = store_.PageCount(ds_);
        for (int n = 0; n < count; ++n) {
            PageInfo info;
            std::string body;
            store_.ReadPageBody(ds_, n, info, body);
            // Only the text before the first NUL byte is searched; with no NUL the whole body is
            // searched.
            std::string text = body.substr(0, body.find('\0'));
            if (UpperCase(text).find(phrase) != std::string::npos) hitList.push_back(store_.PageIdAt(ds_, n));
        }
        return hitList;
    }

    // An empty recList_ takes every hit whatever the operator, so after a '+' has emptied it, the
    // next term fills it again.
    void AddToRecList(const StringList& hitList, char op) {
        if (recList_.empty()) {
            for (const std::string& h : hitList) recList_.push_back(h);
            return;
        }
        if (hitList.empty()) {
            if (op == '+') recList_.clear();
            return;
        }
        // For each hit, '-' removes only the first equal ID; '+' keeps IDs found in both, in
        // hitList's order; '?' appends and may add duplicates. Any other operator leaves the list
        // as it is.
        if (op == '-') {
            for (const std::string& h : hitList)
                for (std::size_t i = 0; i < recList_.size(); ++i)
                    if (recList_[i] == h) {
                        recList_.erase(recList_.begin() + static_cast<long>(i));
                        break;
                    }
        } else if (op == '+') {
            StringList newList;
            for (const std::string& h : hitList)
                for (const std::string& r : recList_)
                    if (r == h) newList.push_back(r);
            recList_ = newList;
        } else if (op == '?') {
            for (const std::string& h : hitList) recList_.push_back(h);
        }
    }

    // A NaN date sorts as 0.
    static double SortValue(double v) { return std::isnan(v) ? 0.0 : v; }

    // IDs that no page has are dropped, and so are pages whose date cannot be read. Key 1 orders
    // by page number, lowest first. The other keys put the largest date first and break ties by
    // the larger ID; for example, (a 3.0, b 5.0, c 5.0) sorts to c, b, a.
    void SortRecList(int sortKey) {
        struct Row {
            std::string id;
            int page;
            double value;
        };
        std::vector<Row> rows;
        for (const std::string& id : recList_) {
            int page = store_.FindPageById(ds_, id);
            if (page < 0) continue;
            double value = 0;
            if (sortKey > 1 && ReadDate(page, sortKey == 2 ? 'c' : sortKey == 3 ? 'm' : 'r', value) != 0) continue;
            rows.push_back({id, page, SortValue(value)});
        }
        // Insertion sort: equal keys keep their order.
        auto before = [&](const Row& a, const Row& b) {
            if (sortKey == 1) return a.page < b.page;
            if (a.value != b.value) return a.value > b.value;
            return a.id > b.id;
        };
        for (std::size_t i = 1; i < rows.size(); ++i)
            for (std::size_t j = i; j > 0 && before(rows[j], rows[j - 1]); --j) std::swap(rows[j], rows[j - 1]);
        recList_.clear();
        for (const Row& row : rows) recList_.push_back(row.id);
    }

    // The added space flushes the last term. A quote opens a quoted term unless an 's' or 'S'
    // follows, so "bob's" stays one word. Inside quotes every character is kept until any quote
    // character closes the term. For example, cat -"big dog" gives "cat" and -"big dog".
    std::vector<std::string> MakeSearchTermList(std::string s) {
        std::vector<std::string> list;
        s += ' ';
        std::string term;
        bool inQuote = false;
        for (std::size_t i = 1; i <= s.size(); ++i) {
            char c = s[i - 1];
            if (IsQuote(c) && inQuote) {
                term += c;
                if (!term.empty()) list.push_back(term);
                term = "";
                inQuote = false;
            } else if (IsQuote(c)) {
                term += c;
                char next = i < s.size() ? s[i] : ' ';
                if (next != 's' && next != 'S') inQuote = true;
            } else if (inQuote) {
                term += c;
            } else if (IsSeparator(c)) {
                if (!term.empty()) list.push_back(term);
                term = "";
                if (IsOperator(c)) term = std::string(1, c);
            } else {
                term += c;
            }
        }
        return list;
    }

    const SearchSettings& s_;
    const std::string& ds_;
    PageStore& store_;
    StringList indexList_;
    StringList recList_;
    SearchOutcome out_;
};

SearchOutcome SearchForm::Button1Click(const std::string& searchTerm) {
    // sortChoice counts from 0; keys are 1 page, 2 created, 3 modified and 4 reminder.
    int sortKey = s_.sortChoice + 1;
    std::string s;
    // An empty query runs no terms, but the after and before settings below still apply.
    if (searchTerm.empty()) {
        out_.noHighlight = true;
    } else {
        // Only the first 255 characters are kept, and every keyword below is matched in lowercase.
        s = LowerCase(Copy(searchTerm, 1, 255));
        // " and not " is rewritten before " and " so that it does not turn into "+not"; for
        // example, "cat and dog or pig" becomes "cat +dog ?pig".
        while (Pos(" and not ", s) > 0) {
            int p = Pos(" and not ", s);
            Delete(s, p, 9);
            Insert(" -", s, p);
        }
        while (Pos(" and ", s) > 0) {
            int p = Pos(" and ", s);
            Delete(s, p, 5);
            Insert(" +", s, p);
        }
        while (Pos(" or ", s) > 0) {
            int p = Pos(" or ", s);
            Delete(s, p, 4);
            Insert(" ?", s, p);
        }
        const struct {
            const char* k;
            int offset;
            char kind;
        } relative[] = {{"reminder=today", 0, 'r'},    {"reminder=tommorow", 1, 'r'}, {"modified=today", 0, 'm'},
                        {"modified=yesterday", -1, 'm'}, {"date=today", 0, 'c'},        {"date=yesterday", -1, 'c'}};
        // Only the first occurrence of each keyword counts. Its pages go into recList_ before any
        // term is searched.
        for (const auto& r : relative) {
            int p = Pos(r.k, s);
            if (p > 0) {
                GetXDates(r.offset, r.kind);
                Delete(s, p, static_cast<int>(std::string(r.k).size()));
            }
        }
        const struct {
            const char* k;
            int n;
        } cuts[] = {{"modified<=", 20}, {"modified>=", 20}, {"modified=", 19}, {"date<=", 17},    {"date>=", 17},
                    {"date=", 16},      {"reminder=", 19},  {"reminder>=", 20}, {"reminder<=", 20}};
        // Each cut removes a fixed number of characters from the keyword's start, taking the date
        // after it as well; only the first occurrence is cut.
        for (const auto& c : cuts) {
            int p = Pos(c.k, s);
            if (p > 0) Delete(s, p, c.n);
        }
        const struct {
            const char* k;
            int key;
        } sorts[] = {{"sort=page", 1}, {"sort=date", 2}, {"sort=modified", 3}, {"sort=reminder", 4}};
        // A sort keyword overrides the setting, and a later entry of the table wins over an
        // earlier one.
        for (const auto& so : sorts) {
            int p = Pos(so.k, s);
            if (p > 0) {
                sortKey = so.key;
                Delete(s, p, static_cast<int>(std::string(so.k).size()));
            }
        }
        // wasEmpty is taken before the refine prefix, so a query that held only keywords runs no
        // terms even when refining.
        bool wasEmpty = s.empty();
        if (s_.refine) s = Copy(*s_.refine + "+" + s, 1, 255);

        std::vector<std::string> termList;
        if (!wasEmpty) termList = MakeSearchTermList(s);
        for (const std::string& t : termList) {
            Term term{};
            // A term whose second character is a quote and whose first is neither quote nor
            // operator is skipped.
            char c1 = t[0];
            char c2 = t.size() > 1 ? t[1] : ' ';
            if (IsOperator(c1) && IsQuote(c2))
                term = {Copy(t, 2, 255), c1, 'p'};
            else if (IsQuote(c1))
                term = {t, '?', 'p'};
            else if (IsOperator(c1))
                term = {Copy(t, 2, 255), c1, 'w'};
            else if (!IsQuote(c2))
                term = {t, '?', 'w'};
            else
                continue;
            // A lone term is always merged with '?'.
            char op = termList.size() == 1 ? '?' : term.op;
            if (term.kind == 'p')
                AddToRecList(MakeRecListForPhrase(term.text), op);
            else
                AddToRecList(MakeRecListForWord(term.text), op);
        }

        const struct {
            const char* k;
            char comparison;
            char kind;
            const char* skip1;
            const char* skip2;
        } conditions[] = {{"date<=", 'g', 'c', nullptr, nullptr},
                          {"date>=", 's', 'c', nullptr, nullptr},
                          {"date=", 'e', 'c', "today", "yesterday"},
                          {"reminder<=", 'g', 'r', nullptr, nullptr},
                          {"reminder>=", 's', 'r', nullptr, nullptr},
                          {"reminder=", 'e', 'r', "today", "tommorow"},
                          {"modified<=", 'g', 'm', nullptr, nullptr},
                          {"modified>=", 's', 'm', nullptr, nullptr},
                          {"modified=", 'e', 'm', "today", "yesterday"}};
        // Conditions are found in the query as typed: case-sensitively, not cut to 255, and at the
        // first occurrence only. The date is the 10 characters after the keyword, and "=today" and
        // the other relative forms are skipped because they were handled above.
        for (const auto& c : conditions) {
            int p = Pos(c.k, searchTerm);
            if (p == 0) continue;
            int after = p + static_cast<int>(std::string(c.k).size());
            if (c.skip1 && Copy(searchTerm, after, static_cast<int>(std::string(c.skip1).size())) == c.skip1) continue;
            if (c.skip2 && Copy(searchTerm, after, static_cast<int>(std::string(c.skip2).size())) == c.skip2) continue;
            if (!GetDates(Copy(searchTerm, after, 10), c.comparison, c.kind)) {
                out_.stopped = true;
                return out_;
            }
        }
    }
    // dateKind 0 means reminder, 1 created and anything else modified; after keeps dates on or
    // after the setting, and before keeps dates on or before it.
    char kind = s_.dateKind == 0 ? 'r' : s_.dateKind == 1 ? 'c' : 'm';
    if (s_.after && !GetDates(ShortDateText(*s_.after, s_.dateOrder), 's', kind)) {
        out_.stopped = true;
        return out_;
    }
    if (s_.before && !GetDates(ShortDateText(*s_.before, s_.dateOrder), 'g', kind)) {
        out_.stopped = true;
        return out_;
    }
    out_.workingText = s;
    // A single ID is kept only if FindPageById finds its page.
    if (recList_.size() >= 2) SortRecList(sortKey);
    if (recList_.size() == 1 && store_.FindPageById(ds_, recList_[0]) < 0) recList_.clear();
    if (recList_.empty()) {
        if (s_.searchMessages) out_.messages.push_back(NoPagesMessage());
        return out_;
    }
    out_.found = true;
    out_.storedText = s + " ";
    out_.ids = PageIdList(recList_);
    return out_;
}

}  // namespace

// Each call builds a new form, so recList_ and out_ start empty.
SearchOutcome LiteralSearch(const std::string& queryText, const SearchSettings& settings, const std::string& dataSet,
                            const WordIndex& index, PageStore& store) {
    return SearchForm(settings, dataSet, index, store).Button1Click(queryText);
}

}  // namespace jb::search::literal
