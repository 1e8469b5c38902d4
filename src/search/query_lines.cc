/*
 * Opens a query by taking its text and IDs as moved-in lines, closes it by emptying both, copies
 * every line out as a string, and compares it with a list line by line.
 */
#include "search/query_lines.h"

#include <algorithm>
#include <utility>

namespace jb::search {

void QueryLines::Open(std::string text, PageIdList ids) {
    open_ = true;
    text_ = std::move(text);
    ids_ = std::move(ids);
}

void QueryLines::clear() {
    open_ = false;
    text_.clear();
    ids_.clear();
}

std::vector<std::string> QueryLines::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(size());
    for (std::string_view line : *this) lines.emplace_back(line);
    return lines;
}

bool operator==(const QueryLines& a, const std::vector<std::string>& b) {
    // Both lengths count, so a closed query (no lines) equals only an empty list.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](std::string_view x, const std::string& y) { return x == y; });
}

}  // namespace jb::search
