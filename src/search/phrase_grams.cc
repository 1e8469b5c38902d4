#include "search/phrase_grams.h"

#include <algorithm>

namespace jb::search {

std::vector<std::uint64_t> PhraseGrams(std::string_view phrase) {
    const auto* text = reinterpret_cast<const unsigned char*>(phrase.data());
    const std::size_t n = phrase.size();
    // A zero byte ends every body's searched text, so no body holds a phrase with one; the scan
    // says so quickly enough.
    if (std::find(text, text + n, 0) != text + n) return {};
    struct Run {
        std::size_t start, end;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < n;) {
        if (!IsRunByte(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < n && IsRunByte(text[i])) ++i;
        runs.push_back({start, i});
    }
    std::vector<std::uint64_t> grams;
    for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
        const Run& a = runs[k];
        const Run& b = runs[k + 1];
        // A run's open end (the phrase's first or last byte) may go on in the body: its side of
        // a gram is known only when the run is long enough to give all of it.
        const bool aWhole = a.start > 0;
        const bool bWhole = b.end < n;
        const std::size_t aLength = a.end - a.start, bLength = b.end - b.start;
        if ((aLength >= kGramSide || aWhole) && (bLength >= kGramSide || bWhole))
            grams.push_back(detail::GramOf(text, a.start, a.end, b.start, b.end, kGramSide));
        // The body has the long gram where one of its runs is longer than the short side.
        if ((aLength >= kLongGramSide || aWhole) && (bLength >= kLongGramSide || bWhole) &&
            (aLength > kGramSide || bLength > kGramSide))
            grams.push_back(detail::GramOf(text, a.start, a.end, b.start, b.end, kLongGramSide));
    }
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    return grams;
}

}  // namespace jb::search
