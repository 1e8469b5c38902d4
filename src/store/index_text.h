#pragma once
// Byte-level pieces the files of the index share: the letter folding of the list order, the
// cutting of a text into lines, and the reading of a file whole. For the index's own files, not
// for its users.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace jb {

class File;

namespace index_text {

// "A".."Z" folded to "a".."z"; every other byte as it is.
constexpr unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

inline bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

inline bool HasUpper(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return IsUpper(static_cast<unsigned char>(c)); });
}

// Calls f(begin, length) for every line of a text; line ends are CR LF, LF or CR. A final line
// end does not start another line.
template <class F>
void SplitLines(std::string_view text, F&& f) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
        f(start, i - start);
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
    }
}

// The bytes of a file just opened, from its start to its size. Throws IoError when they cannot
// be read.
std::string ReadWhole(File& file);

}  // namespace index_text
}  // namespace jb
