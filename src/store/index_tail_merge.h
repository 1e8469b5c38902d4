#pragma once
// Keeps the index file in the form its loads search in place. Programs that keep no index list
// (jotterbase-cli add, import) append each page's entries after the sorted part of the file; a
// tail longer than an eighth of the file makes every load read the whole file and sort it. So
// those programs merge the tail into the sorted part once it passes a sixteenth of the file:
// the file is rewritten whole, so each merge costs the file's size, and the next one waits for
// another sixteenth of it to be appended (a rewritten byte per sixteenth of an appended one,
// amortized).

#include <string>

namespace jb {

// A file smaller than this is left as it is: read whole, it loads in a few milliseconds anyway.
inline constexpr long long kSmallestMergedIndexFile = 1 << 20;

// Rewrites the data set's index file sorted whole (through IndexFileWriter, under the data set's
// lock: replaced at once, never in part) when its tail has grown past a sixteenth of it and the
// file is not smaller than `smallestFile`. Where the sorted part ends comes from the check
// record; without one for this file, the file is checked first (read once). Returns whether it
// merged. Throws IoError when the file cannot be read or written; it is then as it was.
bool MergeLongIndexTail(const std::string& dataSet, long long smallestFile = kSmallestMergedIndexFile);

// Whether a tail of `tail` bytes in a file of `size` bytes is to be merged.
bool IndexTailIsLong(long long tail, long long size);

}  // namespace jb
