#pragma once
// The open query of the window (QueryList): line 0 the stored query text, lines 1..N the page
// IDs in result order. It reads like a list of lines, but the IDs stay one PageIdList, so that
// opening a query of a million pages copies no strings; a line is made into text only when
// something shows or saves it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/indexed_iterator.h"
#include "search/page_id_list.h"

namespace jb::search {

class QueryLines {
public:
    // Makes `text` line 0 and `ids` the lines after it.
    void Open(std::string text, PageIdList ids);
    void clear();

    // Lines, line 0 included: 0 while no query is open.
    std::size_t size() const { return open_ ? ids_.size() + 1 : 0; }
    bool empty() const { return !open_; }
    const std::string& front() const { return text_; }
    // Line `line`: the query text for 0, else a page ID; valid until the lines change.
    std::string_view operator[](std::size_t line) const { return line == 0 ? std::string_view(text_) : ids_[line - 1]; }
    const PageIdList& Ids() const { return ids_; }

    // Removes the page line `line` (1..N).
    void EraseLine(std::size_t line) { ids_.erase(line - 1); }
    // Removes every page line naming `id`.
    void RemoveId(std::string_view id) { ids_.erase_all(id); }

    // Every line as text, as a query file holds them.
    std::vector<std::string> Lines() const;

    using const_iterator = IndexedIterator<QueryLines>;
    using iterator = const_iterator;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Whether the lines are those of `b`, line for line.
    friend bool operator==(const QueryLines& a, const std::vector<std::string>& b);

private:
    bool open_ = false;
    std::string text_;
    PageIdList ids_;
};

}  // namespace jb::search
