/*
 * Turns a page's plain text into sorted index entries and supplies helpers for entry text. The
 * text is split at whitespace, and each token is cut to its word characters folded to lower case.
 * Tokens of two bytes or fewer and stop words are dropped, and each kept word becomes word=id.
 * PageEntries sorts the entries in CompareEntries order and removes duplicates. EntryLines and
 * PageEntriesAppend render them as CR LF lines, the latter catching IoError into its result.
 */
#include "store/index_words.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "store/dataset_paths.h"
#include "store/index_text.h"
#include "store/io_error.h"
#include "store/stop_words.h"

namespace jb {

namespace {

using index_text::Fold;

constexpr bool IsWordChar(unsigned char c) {
    return c == '\'' || c == '`' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Per byte: itself folded to lower case where it is kept in an index word, 0 where it is dropped.
constexpr std::array<char, 256> kIndexByte = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c)
        if (IsWordChar(static_cast<unsigned char>(c))) table[static_cast<std::size_t>(c)] = static_cast<char>(Fold(static_cast<unsigned char>(c)));
    return table;
}();

// Only these six bytes separate tokens, so punctuation stays inside a token until kIndexByte drops
// it.
constexpr std::array<bool, 256> kSpaceByte = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = IsSpace(static_cast<unsigned char>(c));
    return table;
}();

constexpr std::size_t kIndexWordMax = 255;

// Puts IndexWordOf(word) at `out` (room for kIndexWordMax bytes) and returns its length.
std::size_t IndexWordInto(char* out, std::string_view word) {
    std::size_t n = 0;
    // Only the first kIndexWordMax bytes of the token are looked at, so a longer token is cut
    // before bytes are dropped.
    for (unsigned char c : word.substr(0, kIndexWordMax)) {
        out[n] = kIndexByte[c];
        // Each byte is written but counted only when nonzero, so a dropped byte is overwritten by
        // the next; "Hi-Fi!" gives "hifi" with n 4.
        n += out[n] != 0;
    }
    return n;
}

}  // namespace

std::string KeepWordChars(std::string_view word) {
    // The word is cut at 255 bytes before filtering, and case is kept, unlike IndexWordOf.
    word = word.substr(0, 255);
    std::string kept;
    kept.reserve(word.size());
    for (char c : word)
        if (IsWordChar(static_cast<unsigned char>(c))) kept += c;
    return kept;
}

std::string IndexWordOf(std::string_view word) {
    char w[kIndexWordMax];
    return std::string(w, IndexWordInto(w, word));
}

std::string_view EntryWord(std::string_view entry) {
    auto eq = entry.find('=');
    return eq == std::string_view::npos ? entry : entry.substr(0, eq);
}

std::string_view EntryWordPrefix(std::string_view entry, int n) {
    std::string_view word = EntryWord(entry);
    // n counts one extra: n of 4 keeps 3 bytes, n of 1 keeps none, and n of 0 or less keeps the
    // whole word.
    if (n > 0) word = word.substr(0, static_cast<std::size_t>(n - 1));
    return word;
}

int CompareEntries(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n) {
        // Neighbouring entries share long beginnings: identical bytes are skipped 8 at a time,
        // and only bytes that differ are folded.
        for (std::uint64_t wa, wb; i + 8 <= n; i += 8) {
            std::memcpy(&wa, a.data() + i, 8);
            std::memcpy(&wb, b.data() + i, 8);
            if (wa != wb) break;
        }
        for (; i < n && a[i] == b[i]; ++i) {
        }
        // One text is a prefix of the other here, and length decides.
        if (i == n) break;
        unsigned char ca = Fold(static_cast<unsigned char>(a[i]));
        unsigned char cb = Fold(static_cast<unsigned char>(b[i]));
        // Bytes that differ only by case fold equal and the scan goes on: "Ab" against "ab" gives
        // 0, and "abc" against "ABD" gives -1.
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::vector<std::string> IndexWordsOf(std::string_view plainText, const StopWords& stops) {
    std::vector<std::string> words;
    char word[kIndexWordMax];
    const auto* at = reinterpret_cast<const unsigned char*>(plainText.data());
    const unsigned char* const end = at + plainText.size();
    while (at < end) {
        while (at < end && kSpaceByte[*at]) ++at;
        const unsigned char* const start = at;
        while (at < end && !kSpaceByte[*at]) ++at;
        // A token is empty only when whitespace ran to the end of the text.
        if (at == start) break;
        const std::size_t n =
            IndexWordInto(word, std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(at - start)));
        // Counted after dropping, so "it's" (4 bytes kept) stays and "a.b" (2 kept) goes.
        if (n <= 2) continue;
        std::string& kept = words.emplace_back(word, n);
        // The word is added first and removed if it is a stop word, so the string just built
        // serves as the lookup key.
        if (stops.ContainsCached(kept)) words.pop_back();
    }
    return words;
}

std::vector<std::string> PageEntries(StopWords& stops, const std::string& dataSet, std::string_view id,
                                     std::string_view plainText) {
    // The stop list is refreshed for the data set's folder before IndexWordsOf consults it through
    // ContainsCached.
    stops.Refresh(FolderOf(dataSet));
    std::vector<std::string> entries = IndexWordsOf(plainText, stops);
    for (std::string& entry : entries) entry += "=" + std::string(id);
    // The words are lower case and share the ID: entries equal in list order are the same entry.
    std::sort(entries.begin(), entries.end(),
              [](const std::string& a, const std::string& b) { return CompareEntries(a, b) < 0; });
    // std::unique removes only adjacent equals, which the sort above provides.
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

std::string EntryLines(const std::vector<std::string>& entries) {
    std::string lines;
    for (const std::string& entry : entries) {
        lines += entry;
        lines += "\r\n";
    }
    return lines;
}

IndexAppend PageEntriesAppend(StopWords& stops, const std::string& dataSet, std::string_view id,
                              std::string_view plainText) {
    IndexAppend append;
    try {
        append.text = EntryLines(PageEntries(stops, dataSet, id, plainText));
    } catch (const IoError& e) {
        // The failure goes into error with empty text instead of being thrown;
        // IndexList::NoteAppend treats a non-empty error as an unknown file size.
        append.error = e.what();
    }
    return append;
}

}  // namespace jb
