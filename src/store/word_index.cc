/*
 * Holds a sorted set of index lines in up to three layers, and each lookup searches all of them.
 * The first is an optional mapped file of CR LF lines, binary-searched by byte offset. The second
 * is text taken in by AssignFileText. The third is lines added later, stored in extra_. Lines of
 * the second and third layers are kept as Refs that pack a byte offset above 24 bits of length, in
 * sorted runs. Each batch of additions becomes a new run, and runs are merged by relative size.
 * Runs large enough also get fence keys, which narrow their searches. Contains, WordIds, PrefixIds
 * and MemoryBytes call Settle before looking at any of this.
 */
#include "store/word_index.h"

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "store/index_text.h"
#include "store/memory_tuning.h"
#include "store/word_index_check.h"

namespace jb {

using index_text::Fold;
using index_text::HasUpper;
using index_text::SplitLines;

namespace {


// Calls f(at, mask) for the line feeds of text[from, to): bit i of mask stands for text[at + i].
// A word's entries are short lines, so their ends are found 16 bytes at a time.
template <class F>
void ForEachNewlineMask(const char* text, std::size_t from, std::size_t to, F&& f) {
    std::size_t at = from;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    for (; at + 16 <= to; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        // movemask takes the top bit of each of the 16 compare results, so bit i is set exactly
        // when text[at + i] is a line feed; a block without one never reaches f.
        const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline)));
        if (mask) f(at, mask);
    }
#endif
    // Past the last whole 16-byte block (or over the whole range without SSE2), each line feed is
    // handed over alone, with mask 1 at its own position.
    for (; at < to; ++at)
        if (text[at] == '\n') f(at, std::uint32_t{1});
}

// The number of line feeds in text[from, to).
std::size_t CountNewlines(const char* text, std::size_t from, std::size_t to) {
    std::size_t count = 0;
    std::size_t at = from;
#if defined(__SSE2__)
    // Each 16 bytes' matches (0 or 1 a byte) summed into two 64-bit lanes.
    const __m128i newline = _mm_set1_epi8('\n'), one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (; at + 16 <= to; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        // The compare gives 0xFF for each matching byte and the mask with 1 turns that into 1. The
        // sum of absolute differences against zero then adds each half's eight bytes into its
        // 64-bit lane.
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(bytes, newline), one), zero));
    }
    // The two lanes are added together. Without SSE2, count stays 0 and the std::count below
    // covers the whole range.
    count = static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
            static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
    return count + static_cast<std::size_t>(std::count(text + at, text + to, '\n'));
}

// Compares the first prefix.size() bytes of `line` with `prefix`, folded.
int ComparePrefix(std::string_view line, std::string_view prefix) {
    // A line shorter than the prefix is compared whole against it.
    return CompareEntries(line.substr(0, prefix.size()), prefix);
}

// The first 8 bytes of a line, folded, zero-padded, as one big-endian number: lines that compare
// below one another never have a greater key.
std::uint64_t KeyOf(std::string_view line) {
    std::uint64_t key = 0;
    // A 3-byte line fills the top three bytes of the key and leaves the low five zero.
    for (std::size_t i = 0; i < 8; ++i) key = (key << 8) | (i < line.size() ? Fold(static_cast<unsigned char>(line[i])) : 0u);
    return key;
}

}  // namespace

WordIndex::WordIndex() = default;

WordIndex::~WordIndex() { DropFile(); }

void WordIndex::Clear() {
    DropFile();
    settled_.store(true, std::memory_order_release);
    pending_.clear();
    failure_.clear();
    failurePath_.clear();
    text_.clear();
    // shrink_to_fit after each clear gives the buffers' memory back, not only their contents.
    text_.shrink_to_fit();
    extra_.clear();
    extra_.shrink_to_fit();
    runs_.clear();
    runs_.shrink_to_fit();
    fences_.clear();
    fences_.shrink_to_fit();
    size_ = 0;
    upperInWords_ = false;
}

void WordIndex::AssignFileText(std::string text) {
    Clear();
    TakeText(std::move(text));
}

void WordIndex::TakeText(std::string text) {
    text_ = std::move(text);
    std::vector<Ref> run;
    // One Ref per line feed, plus one for a last line without one, is reserved up front, so the
    // buffer never moves while it is filled and the huge-page advice stays on it.
    run.reserve(static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
    AdviseHugePages(run.data(), run.capacity() * sizeof(Ref));
    SplitLines(text_, [&](std::size_t start, std::size_t length) {
        // The length takes a Ref's low 24 bits and the start the bits above, so a longer line
        // cannot be represented.
        if (length > kMaxLine) throw std::length_error("an index line is longer than 16 MiB");
        run.push_back((static_cast<Ref>(start) << 24) | length);
        // upperInWords_ only ever turns on: once any entry word holds an upper-case letter,
        // lookups also compare bytes exactly.
        if (!upperInWords_) upperInWords_ = HasUpper(EntryWord(std::string_view(text_).substr(start, length)));
    });
    run.shrink_to_fit();
    auto less = [this](Ref a, Ref b) { return CompareEntries(Line(a), Line(b)) < 0; };
    // Already-sorted text skips the sort; stable_sort keeps equal lines in text order.
    if (!std::is_sorted(run.begin(), run.end(), less)) std::stable_sort(run.begin(), run.end(), less);
    size_ = run.size();
    // MakeFences(0) takes this run to be the first, which holds after AssignFileText's Clear;
    // empty text adds no run.
    if (!run.empty()) {
        runs_.push_back(std::move(run));
        fences_.emplace_back();
        MakeFences(0);
    }
}

void WordIndex::ReleaseFilePages(std::size_t passed) const {
    // With a step of S and passed = 3.5S, end is 3S and the step [S, 2S) is released, leaving the
    // last fully passed step and the current one mapped.
    const std::size_t end = passed / kReleaseStep * kReleaseStep;
    if (end < 2 * kReleaseStep) return;
    // Clean pages of a read-only mapping of a file: nothing is lost, they only stop counting.
    ::madvise(const_cast<char*>(file_) + end - 2 * kReleaseStep, kReleaseStep, MADV_DONTNEED);
}

void WordIndex::MakeFences(std::size_t r) {
    const std::vector<Ref>& run = runs_[r];
    std::vector<std::uint64_t>& fences = fences_[r];
    fences.clear();
    if (run.size() < kFenceMin) {
        fences.shrink_to_fit();
        return;
    }
    fences.reserve((run.size() + kFenceStep - 1) / kFenceStep);
    for (std::size_t i = 0; i < run.size(); i += kFenceStep) fences.push_back(KeyOf(Line(run[i])));
}

const WordIndex::Ref* WordIndex::LowerBound(std::size_t r, const Ref* from, std::string_view line) const {
    const std::vector<Ref>& run = runs_[r];
    const std::vector<std::uint64_t>& fences = fences_[r];
    const Ref* last = run.data() + run.size();
    if (!fences.empty()) {
        // Fences with a smaller key stand below the line, fences with a greater one above it.
        const std::uint64_t key = KeyOf(line);
        std::size_t below = static_cast<std::size_t>(std::lower_bound(fences.begin(), fences.end(), key) - fences.begin());
        std::size_t above = static_cast<std::size_t>(std::upper_bound(fences.begin() + below, fences.end(), key) - fences.begin());
        // With every fence below `below` having a smaller key, the entry at fence below-1 sorts
        // under the line. For example, with a step of 64 and below = 3, the search starts at index
        // 129.
        if (below > 0) from = std::max(from, run.data() + (below - 1) * kFenceStep + 1);
        // The entry at this fence has a greater key, so it already sorts above the line and can
        // end the search.
        if (above < fences.size()) last = run.data() + above * kFenceStep;
    }
    return std::lower_bound(from, last, line, [this](Ref a, std::string_view s) { return CompareEntries(Line(a), s) < 0; });
}

template <class Below>
std::size_t WordIndex::FileBound(std::size_t lo, Below below) const {
    std::size_t hi = fileEnd_;
    // lo and hi are line starts; lines before lo are below, the line at hi is not.
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        // mid may fall inside a line; stepping back to the previous line feed, but not below lo,
        // finds that line's start.
        std::size_t start = mid;
        while (start > lo && file_[start - 1] != '\n') --start;
        const char* nl = static_cast<const char*>(std::memchr(file_ + start, '\n', hi - start));
        const std::size_t next = static_cast<std::size_t>(nl - file_) + 1;
        // The view leaves out the CR LF. A line below the bound moves lo past it; any other line
        // makes its start the new hi. So each step halves the bytes left rather than the lines.
        if (below(std::string_view(file_ + start, next - start - 2)))
            lo = next;
        else
            hi = start;
    }
    return lo;
}

bool WordIndex::FileContains(std::string_view line) const {
    if (fileEnd_ == 0) return false;
    const std::size_t at = FileBound(0, [&](std::string_view l) { return CompareEntries(l, line) < 0; });
    // Every file line sorts below the searched line.
    if (at == fileEnd_) return false;
    const char* nl = static_cast<const char*>(std::memchr(file_ + at, '\n', fileEnd_ - at));
    // nl - 1 drops the CR before the line feed.
    return CompareEntries(std::string_view(file_ + at, static_cast<std::size_t>(nl - 1 - (file_ + at))), line) == 0;
}

bool WordIndex::Contains(std::string_view line) const {
    Settle();
    if (FileContains(line)) return true;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        const Ref* it = LowerBound(r, runs_[r].data(), line);
        if (it != runs_[r].data() + runs_[r].size() && CompareEntries(Line(*it), line) == 0) return true;
    }
    return false;
}

bool WordIndex::Add(std::string_view line) {
    if (line.size() > kMaxLine) throw std::length_error("an index line is longer than 16 MiB");
    Settle();
    // A line already in the file or in any run is refused: false, nothing stored.
    if (Contains(line)) return false;
    PushRun({Store(line)});
    return true;
}

WordIndex::Ref WordIndex::Store(std::string_view line) {
    // Grow by a quarter at a time rather than doubling, so that a list built by additions keeps
    // close to the size of its file.
    if (extra_.size() + line.size() > extra_.capacity())
        extra_.reserve(std::max(extra_.size() + line.size(), extra_.capacity() + extra_.capacity() / 4 + 4096));
    if (!upperInWords_) upperInWords_ = HasUpper(EntryWord(line));
    // Offsets of added lines continue from text_'s end, so no Ref into extra_ shares a start with
    // one into text_.
    Ref r = (static_cast<Ref>(text_.size() + extra_.size()) << 24) | line.size();
    extra_.insert(extra_.end(), line.begin(), line.end());
    return r;
}

std::size_t WordIndex::AddAll(std::vector<std::string> lines) {
    for (const std::string& line : lines)
        if (line.size() > kMaxLine) throw std::length_error("an index line is longer than 16 MiB");
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return CompareEntries(a, b) < 0; });
    // When CheckEnded reports false, the sorted lines go to HoldBack and its count is returned;
    // nothing below runs.
    if (!CheckEnded()) return HoldBack(std::move(lines));
    Settle();
    // The first of each group of equal lines, then those not present in any run. The lines are
    // sorted, so each run is searched from where the previous line was found.
    std::vector<std::string_view> fresh;
    fresh.reserve(lines.size());
    for (const std::string& line : lines)
        if (fresh.empty() || CompareEntries(fresh.back(), line) != 0) fresh.push_back(line);
    if (fileEnd_ > 0) std::erase_if(fresh, [this](std::string_view line) { return FileContains(line); });
    for (std::size_t r = 0; r < runs_.size() && !fresh.empty(); ++r) {
        const Ref* it = runs_[r].data();
        const Ref* end = it + runs_[r].size();
        std::size_t kept = 0;
        for (std::string_view line : fresh) {
            // Each search starts at the previous hit, since a later line never sorts before it.
            it = LowerBound(r, it, line);
            // Lines not found here survive, compacted in place to the front of fresh; kept counts
            // them.
            if (it == end || CompareEntries(Line(*it), line) != 0) fresh[kept++] = line;
        }
        fresh.resize(kept);
    }
    if (fresh.empty()) return 0;
    std::vector<Ref> run;
    run.reserve(fresh.size());
    for (std::string_view line : fresh) run.push_back(Store(line));
    PushRun(std::move(run));
    return fresh.size();
}

void WordIndex::PushRun(std::vector<Ref> run) {
    size_ += run.size();
    runs_.push_back(std::move(run));
    fences_.emplace_back();
    auto less = [this](Ref a, Ref b) { return CompareEntries(Line(a), Line(b)) < 0; };
    // The loop stops only once the run before the newest is more than kRunRatio times its size, so
    // every run left keeps that ratio to the run after it.
    while (runs_.size() >= 2 && kRunRatio * runs_.back().size() >= runs_[runs_.size() - 2].size()) {
        std::vector<Ref>& older = runs_[runs_.size() - 2];
        std::vector<Ref>& newer = runs_.back();
        std::vector<Ref> merged;
        merged.reserve(older.size() + newer.size());
        // Stable: lines of the older run that are equal to each other keep their order.
        std::merge(older.begin(), older.end(), newer.begin(), newer.end(), std::back_inserter(merged), less);
        older.swap(merged);
        runs_.pop_back();
        // The merged run now sits at the older run's place; its fences are built once after the
        // loop.
        fences_.pop_back();
    }
    MakeFences(runs_.size() - 1);
}

std::vector<std::string> WordIndex::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(Size());
    ForEach([&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string WordIndex::FileText() const {
    std::string text;
    // File lines already carry their CR LF within fileEnd_; every line not from the file gets two
    // more bytes.
    text.reserve(fileEnd_ + text_.size() + extra_.size() + 2 * (Size() - fileLines_));
    ForEach([&](std::string_view line) {
        text.append(line);
        text.append("\r\n");
    });
    return text;
}

template <class F>
void WordIndex::VisitRange(std::string_view prefix, bool whole, std::vector<std::string_view>& ids, F&& f) const {
    Settle();
    auto compare = [&](std::string_view line) { return whole ? CompareEntries(line, prefix) : ComparePrefix(line, prefix); };
    auto below = [&](Ref r, std::string_view) { return compare(Line(r)) < 0; };
    auto above = [&](std::string_view, Ref r) { return compare(Line(r)) > 0; };
    std::size_t fileLo = 0, fileHi = 0;
    if (fileEnd_ > 0) {
        fileLo = FileBound(0, [&](std::string_view line) { return compare(line) < 0; });
        // fileLo is the first file line not below the key and fileHi the first above it; both are
        // line starts, so the range holds whole CR LF lines.
        fileHi = FileBound(fileLo, [&](std::string_view line) { return compare(line) <= 0; });
    }
    std::vector<Span> spans;
    spans.reserve(runs_.size());
    for (const std::vector<Ref>& run : runs_) {
        const Ref* first = run.data();
        const Ref* last = first + run.size();
        const Ref* lo = std::lower_bound(first, last, prefix, below);
        // With whole false, every line beginning with the prefix compares equal, so [lo, hi) is
        // the whole block of matches in this run.
        const Ref* hi = std::upper_bound(lo, last, prefix, above);
        if (lo != hi) spans.push_back(Span{lo, hi});
    }
    // Counted only to reserve ids once: one per line feed in the file range plus each span's
    // length, though f may hand over fewer.
    std::size_t lines = CountNewlines(file_, fileLo, fileHi);
    for (const Span& span : spans) lines += static_cast<std::size_t>(span.last - span.first);
    ids.reserve(ids.size() + lines);
    // The file's lines end in CR LF.
    std::size_t lineStart = fileLo;
    ForEachNewlineMask(file_, fileLo, fileHi, [&](std::size_t at, std::uint32_t mask) {
        // mask &= mask - 1 clears the lowest set bit, so the block's line feeds are taken in
        // order; newline - 1 leaves out the CR.
        for (; mask; mask &= mask - 1) {
            const std::size_t newline = at + static_cast<std::size_t>(std::countr_zero(mask));
            f(std::string_view(file_ + lineStart, newline - 1 - lineStart));
            lineStart = newline + 1;
        }
    });
    // Run matches follow the file's, run by run, so ids comes out grouped by source rather than
    // sorted as a whole.
    for (const Span& span : spans)
        for (const Ref* r = span.first; r != span.last; ++r) f(Line(*r));
}

void WordIndex::WordIds(std::string_view word, std::vector<std::string_view>& ids) const {
    Settle();  // before upperInWords_ is looked at
    if (word.find('=') != std::string_view::npos) return;
    // When neither any stored entry word nor the word holds an upper-case letter, a folded match
    // is already exact, so the byte comparisons below are skipped.
    const bool foldedIsExact = !upperInWords_ && !HasUpper(word);
    // An entry without "=" whose whole text is the word sorts before every "word=..." entry.
    VisitRange(word, true, ids, [&](std::string_view line) {
        // A line equal to the word as a whole is handed over as it stands.
        if (foldedIsExact || line == word) ids.push_back(line);
    });
    std::string withEquals(word);
    withEquals += '=';
    VisitRange(withEquals, false, ids, [&](std::string_view line) {
        // For "word=..." lines, what follows the '=' is handed over.
        if (foldedIsExact || line.substr(0, word.size()) == word) ids.push_back(line.substr(word.size() + 1));
    });
}

void WordIndex::PrefixIds(std::string_view prefix, std::vector<std::string_view>& ids) const {
    Settle();  // before upperInWords_ is looked at
    if (prefix.find('=') != std::string_view::npos) return;
    const bool foldedIsExact = !upperInWords_ && !HasUpper(prefix);
    VisitRange(prefix, false, ids, [&](std::string_view line) {
        if (foldedIsExact || line.substr(0, prefix.size()) == prefix)
            ids.push_back(line.size() > 8 ? line.substr(line.size() - 8) : line);
    });
}

std::size_t WordIndex::MemoryBytes() const {
    Settle();
    // The mapped file counts whole, though only the pages lookups touch are resident.
    std::size_t bytes = fileMapped_ + text_.capacity() + extra_.capacity() + runs_.capacity() * sizeof(std::vector<Ref>);
    for (const std::vector<Ref>& run : runs_) bytes += run.capacity() * sizeof(Ref);
    bytes += fences_.capacity() * sizeof(std::vector<std::uint64_t>);
    for (const std::vector<std::uint64_t>& fences : fences_) bytes += fences.capacity() * sizeof(std::uint64_t);
    return bytes;
}

}  // namespace jb
