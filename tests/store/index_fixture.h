#pragma once
// For the index's tests: a data set's name in a fresh temporary folder with an index list, and
// the IDs of a lookup as sorted strings.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "store/index_file.h"
#include "support/temp_dir.h"

namespace jb::test {

class IndexFiles : public ::testing::Test {
protected:
    TempDir dir;
    std::string dataSet = dir.File("data.jb");
    IndexList list;
};

// Lookups give their IDs run by run, so they are compared as sorted lists.
inline std::vector<std::string> Sorted(std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

inline std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
    return Sorted(std::vector<std::string>(views.begin(), views.end()));
}

}  // namespace jb::test
