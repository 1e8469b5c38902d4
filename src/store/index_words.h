#pragma once
// The words of the index and the entries made of them: how a page's plain text is cut into index
// words, the parts of an entry "word=ID", and the order the index list keeps its entries in
// (word_index.h says more of the list).

#include <string>
#include <string_view>
#include <vector>

#include "store/index_append.h"

namespace jb {

class StopWords;

// The word with every byte removed that is not an apostrophe, a backquote, a digit or an ASCII
// letter; letter case is kept. Only the first 255 bytes of the word are looked at.
std::string KeepWordChars(std::string_view word);
// The word of an index entry made from one word of page text: KeepWordChars and lower case. May
// be shorter than 3 bytes (then it is not indexed).
std::string IndexWordOf(std::string_view word);
// The text before the entry's first "=" (the whole entry when it has none).
std::string_view EntryWord(std::string_view entry);
// EntryWord(entry), cut to its first n - 1 bytes when n > 0 (n = 0 leaves it whole).
std::string_view EntryWordPrefix(std::string_view entry, int n);

// The order of the list: < 0, 0 or > 0 as a sorts before, equal to or after b. Two lines compare
// byte by byte (as unsigned bytes) after "A".."Z" are folded to "a".."z".
int CompareEntries(std::string_view a, std::string_view b);

// The indexable words of a page's plain text (UTF-8; words are separated by white space), in
// text order, repeats kept: each word is KeepWordChars of a word of the text, lower case, longer
// than 2 bytes and not in the stop-word list (as last refreshed).
std::vector<std::string> IndexWordsOf(std::string_view plainText, const StopWords& stops);
// The entries word=id of a page's plain text, each once, in list order, with the stop-word list
// of the data set's folder. Throws IoError when the stop-word list cannot be read.
std::vector<std::string> PageEntries(StopWords& stops, const std::string& dataSet, std::string_view id,
                                     std::string_view plainText);
// Entries as lines of the index file.
std::string EntryLines(const std::vector<std::string>& entries);
// A page's entries, ready to be appended with its write by a program that keeps no index list.
// A stop-word list that cannot be read leaves them out and says so in `error`.
IndexAppend PageEntriesAppend(StopWords& stops, const std::string& dataSet, std::string_view id,
                              std::string_view plainText);

}  // namespace jb
