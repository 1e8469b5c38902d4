#pragma once
// Looks for a word in every file under a folder: how the tests of sealed pages prove that no
// file holds a sealed page's text.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/temp_dir.h"

namespace jb::test {

// The files under `folder` (all depths) that hold `word`, in any letter case.
inline std::vector<std::string> FilesHolding(const std::string& folder, std::string_view word) {
    std::vector<std::string> found;
    std::error_code error;
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    const std::string wanted = lower(std::string(word));
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        if (lower(ReadFileBytes(it->path().string())).find(wanted) != std::string::npos)
            found.push_back(it->path().string());
    }
    return found;
}

}  // namespace jb::test
