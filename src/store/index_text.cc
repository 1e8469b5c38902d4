/*
 * Reads an already opened file into one string sized from the file's reported size, asking for
 * huge pages before the bytes are filled.
 */
#include "store/index_text.h"

#include "store/file_system.h"
#include "store/memory_tuning.h"

namespace jb::index_text {

std::string ReadWhole(File& file) {
    const std::size_t size = static_cast<std::size_t>(file.Size());
    std::string bytes;
    bytes.reserve(size);
    AdviseHugePages(bytes.data(), size);
    bytes.resize(size);
    file.ReadExactly(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace jb::index_text
