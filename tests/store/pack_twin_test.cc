// The pack against its literal twin: the data set's files handled one record at a time, as the
// pack was first described (each body copied on its own into ".jb1", each record appended to
// ".hd1", then the deleted records purged). Both must leave the same bytes in the data file and
// the header file, on random data sets with updated, deleted and read-only pages, bodies in
// another order than their pages, bodies shared by two records, bodies larger than the pack's
// buffers and a ".jb1" left by an interrupted pack.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "store/dataset_paths.h"
#include "store/header_record.h"
#include "store/page_store.h"
#include "support/temp_dir.h"

namespace jb::test {
namespace {

std::int32_t LittleEndian32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                                     std::uint32_t{b[3]} << 24);
}

void PutLittleEndian32(char* p, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::int64_t SizeOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<std::int64_t>(in.tellg()) : -1;
}

// The pack step by step, with plain files: for each record, the data file and ".jb1" opened,
// the body copied whole at the end of ".jb1", both closed, and the record with its new offsets
// appended to ".hd1"; then ".hd1" over ".hd", ".jb1" over the data file, and the purge: every
// record whose end differs from its start copied to a new header file that replaces ".hd".
void LiteralPack(const std::string& dataSet) {
    const std::string hd = CompanionPath(dataSet, ".hd"), hd1 = CompanionPath(dataSet, ".hd1");
    const std::string jb1 = CompanionPath(dataSet, ".jb1");
    std::ifstream header(hd, std::ios::binary);
    std::ofstream newHeader(hd1, std::ios::binary | std::ios::trunc);
    const std::int64_t last = SizeOf(hd) / 48 - 1;
    for (std::int64_t i = 0; i <= last; ++i) {
        char record[48];
        header.read(record, 48);
        const std::int32_t start = LittleEndian32(record + 32), end = LittleEndian32(record + 36);
        std::ifstream data(dataSet, std::ios::binary);
        data.seekg(start);
        const std::int64_t newStart = std::max<std::int64_t>(SizeOf(jb1), 0);
        std::ofstream newData(jb1, std::ios::binary | std::ios::app);
        std::string body(static_cast<std::size_t>(end - start), '\0');
        data.read(body.data(), static_cast<std::streamsize>(body.size()));
        newData.write(body.data(), static_cast<std::streamsize>(body.size()));
        PutLittleEndian32(record + 32, static_cast<std::int32_t>(newStart));
        PutLittleEndian32(record + 36, static_cast<std::int32_t>(newStart + (end - start)));
        newHeader.write(record, 48);
    }
    header.close();
    newHeader.close();
    std::rename(hd1.c_str(), hd.c_str());
    std::remove(dataSet.c_str());
    std::rename(jb1.c_str(), dataSet.c_str());

    std::ifstream packed(hd, std::ios::binary);
    std::ofstream purged(hd1, std::ios::binary | std::ios::trunc);
    char record[48];
    while (packed.read(record, 48))
        if (LittleEndian32(record + 32) != LittleEndian32(record + 36)) purged.write(record, 48);
    packed.close();
    purged.close();
    std::rename(hd1.c_str(), hd.c_str());
}

// A random data set written straight as files. Bodies are random bytes ending in a trailer;
// `big` makes a few of them larger than the pack's buffers.
void WriteRandomDataSet(const std::string& dataSet, std::mt19937& random, bool big) {
    auto pick = [&](std::uint32_t n) { return static_cast<std::int64_t>(random() % n); };
    const int pages = static_cast<int>(pick(4) == 0 ? pick(4) : 1 + pick(400));
    std::string data;
    auto newBody = [&] {
        std::int64_t length = pick(8) == 0 ? 1 : 1 + pick(pick(5) == 0 ? 20000 : 300);
        if (big && pick(150) == 0) length = (4 << 20) + pick(3 << 20);
        const auto start = static_cast<std::int32_t>(data.size());
        for (std::int64_t k = 0; k + 1 < length; ++k) data.push_back(static_cast<char>('a' + (k + start) % 26));
        data.push_back(static_cast<char>(pick(2) ? kTrailerWritable : kTrailerReadOnly));
        return std::pair<std::int32_t, std::int32_t>{start, static_cast<std::int32_t>(data.size())};
    };
    std::vector<HeaderRecord> records(static_cast<std::size_t>(pages));
    for (int n = 0; n < pages; ++n) {
        HeaderRecord& r = records[static_cast<std::size_t>(n)];
        r.id = IdField("P" + std::to_string(1000000 + n));
        r.created = 45000 + n;
        r.modified = 45500 + n;
        r.reminder = pick(5) == 0 ? 46000.5 + n : 0;
        r.passwordField = EncodePasswordField(pick(10) == 0 ? "pw" : "");
        std::tie(r.start, r.end) = newBody();
    }
    // Updates put a page's latest body after the others; some land in the middle of a run.
    for (int k = pages > 0 ? static_cast<int>(pick(static_cast<std::uint32_t>(pages))) : 0; k > 0; --k) {
        HeaderRecord& r = records[static_cast<std::size_t>(pick(static_cast<std::uint32_t>(pages)))];
        std::tie(r.start, r.end) = newBody();
    }
    for (int k = pages > 1 ? static_cast<int>(pick(5)) : 0; k > 0; --k)  // two records, one body
        records[static_cast<std::size_t>(pick(static_cast<std::uint32_t>(pages)))] =
            records[static_cast<std::size_t>(pick(static_cast<std::uint32_t>(pages)))];
    for (HeaderRecord& r : records)
        if (pick(8) == 0) r.end = r.start;  // deleted
    std::string header;
    for (const HeaderRecord& r : records) {
        std::uint8_t bytes[kHeaderRecordSize];
        EncodeHeaderRecord(r, bytes);
        header.append(reinterpret_cast<const char*>(bytes), kHeaderRecordSize);
    }
    if (pick(6) == 0) data += std::string(static_cast<std::size_t>(pick(100)), 'z');  // garbage at the end
    WriteFileBytes(dataSet, data);
    WriteFileBytes(CompanionPath(dataSet, ".hd"), header);
    if (pick(6) == 0) WriteFileBytes(CompanionPath(dataSet, ".jb1"), std::string(static_cast<std::size_t>(pick(5000)), 'j'));
}

TEST(PackTwin, LeavesTheBytesTheLiteralPackLeaves) {
    const char* fixed = std::getenv("JB_SEED");
    const unsigned seed = fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("JB_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    std::int64_t packedBytes = 0;
    int deleted = 0;
    for (int round = 0; round < 60; ++round) {
        TempDir literalDir, fastDir;
        const std::string literal = literalDir.File("data.jb"), fast = fastDir.File("data.jb");
        WriteRandomDataSet(literal, random, round % 10 == 9);
        for (const char* extension : {".jb", ".hd", ".jb1"})
            if (FileExists(CompanionPath(literal, extension)))
                WriteFileBytes(CompanionPath(fast, extension), ReadFileBytes(CompanionPath(literal, extension)));
        PageStore store;
        for (const HeaderRecord& r : store.ReadAllHeaders(literal)) deleted += r.IsDeleted() ? 1 : 0;
        if (store.PageCount(literal) > 0) LiteralPack(literal);
        PackReport report;
        ASSERT_EQ(store.PackDataSet(fast, &report), kStatusOk) << "round " << round;
        for (const char* extension : {".jb", ".hd", ".jb1", ".hd1", ".jbo"}) {
            const std::string a = CompanionPath(fast, extension), b = CompanionPath(literal, extension);
            ASSERT_EQ(FileExists(a), FileExists(b)) << extension << " after round " << round;
            if (FileExists(a)) {
                ASSERT_EQ(ReadFileBytes(a), ReadFileBytes(b)) << extension << " after round " << round;
            }
        }
        if (store.PageCount(literal) > 0) {
            EXPECT_EQ(report.sizeAfter, SizeOf(literal)) << "round " << round;
        }
        packedBytes += SizeOf(literal);
    }
    // The data sets had bodies to copy and records to drop.
    EXPECT_GT(packedBytes, 1 << 20);
    EXPECT_GT(deleted, 10);
}

}  // namespace
}  // namespace jb::test
