#pragma once
// The grams of the phrase filter. A body is cut into runs of ASCII letters and digits (letters
// taken in small letters) and the bytes between them. Where one run follows another there are two
// grams: the short one is the last three characters of the first run (all of it when shorter),
// the bytes between the two runs as stored, and the first three characters of the second run (all
// of it when shorter); the long one the same with six characters a side, made only where it
// differs from the short one (one of the runs is longer than three). Short grams serve phrases of
// short words ("the tax"), long ones tell apart words made of the same few syllables.
//
// A phrase found in a body (ASCII letters matched without regard to case) meets the body's runs
// exactly where it has bytes that are no letter or digit: a byte of the phrase matches only a
// byte of the same kind. So every run of the phrase that has such bytes on both sides is a whole
// run of the body, one with them on its right only is the end of one, one with them on its left
// only is the start of one; and the phrase's grams built from those ends are grams of the body.
// The bytes after a body's first zero byte are not searched, so they make no grams.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace jb::search {

// How many characters of a run a short and a long gram take at each side.
inline constexpr std::size_t kGramSide = 3;
inline constexpr std::size_t kLongGramSide = 6;

// The 64-bit hash of a gram's bytes (FNV-1a, its basis changed by a seed, then a final mix so
// that its top bits are as good as its bottom ones).
class GramHash {
public:
    explicit GramHash(std::uint64_t seed = 0) : h_(kBasis ^ seed) {}
    void Add(unsigned char c) { h_ = (h_ ^ c) * 0x100000001b3ull; }
    std::uint64_t Value() const {
        std::uint64_t x = h_;
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ull;
        x ^= x >> 33;
        return x;
    }

private:
    static constexpr std::uint64_t kBasis = 0xcbf29ce484222325ull;
    std::uint64_t h_;
};

// Whether a byte is an ASCII letter or digit: the bytes of the runs.
inline bool IsRunByte(unsigned char c) {
    return static_cast<unsigned>((c | 0x20) - 'a') < 26u || static_cast<unsigned>(c - '0') < 10u;
}
inline unsigned char FoldRunByte(unsigned char c) {
    return static_cast<unsigned>(c - 'A') < 26u ? static_cast<unsigned char>(c + 32) : c;
}

// Calls gram(hash) for every gram of the body `text` (its `size` bytes up to the first zero
// byte), in text order; the same gram may come more than once.
template <class F>
void ForEachBodyGram(const char* text, std::size_t size, F&& gram);

// The hashes of the grams every body holding `phrase` has (each once); empty when the phrase
// has none: a single run, or runs too short at their open ends to give a gram.
std::vector<std::uint64_t> PhraseGrams(std::string_view phrase);

// ---- implementation of the template

namespace detail {
// The gram of two runs with `side` characters a side (a long gram's hash starts elsewhere).
inline std::uint64_t GramOf(const unsigned char* text, std::size_t firstStart, std::size_t firstEnd,
                            std::size_t secondStart, std::size_t secondEnd, std::size_t side) {
    GramHash h(side == kGramSide ? 0 : 0x6c6f6e67);
    std::size_t from = firstEnd - firstStart > side ? firstEnd - side : firstStart;
    for (std::size_t i = from; i < firstEnd; ++i) h.Add(FoldRunByte(text[i]));
    for (std::size_t i = firstEnd; i < secondStart; ++i) h.Add(text[i]);
    std::size_t to = secondEnd - secondStart > side ? secondStart + side : secondEnd;
    for (std::size_t i = secondStart; i < to; ++i) h.Add(FoldRunByte(text[i]));
    return h.Value();
}
}  // namespace detail

template <class F>
void ForEachBodyGram(const char* body, std::size_t size, F&& gram) {
    const auto* text = reinterpret_cast<const unsigned char*>(body);
    const void* zero = std::memchr(text, 0, size);
    const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - text) : size;
    std::size_t i = 0;
    while (i < n && !IsRunByte(text[i])) ++i;
    if (i == n) return;
    std::size_t runStart = i;
    while (i < n && IsRunByte(text[i])) ++i;
    std::size_t runEnd = i;
    for (;;) {
        while (i < n && !IsRunByte(text[i])) ++i;
        if (i == n) return;
        const std::size_t nextStart = i;
        while (i < n && IsRunByte(text[i])) ++i;
        gram(detail::GramOf(text, runStart, runEnd, nextStart, i, kGramSide));
        if (runEnd - runStart > kGramSide || i - nextStart > kGramSide)
            gram(detail::GramOf(text, runStart, runEnd, nextStart, i, kLongGramSide));
        runStart = nextStart;
        runEnd = i;
    }
}

}  // namespace jb::search
