// Sealing and opening a 4 KB page: the Argon2id derivation at the cost new seals use, measured
// alone, and the cipher work of a write and a read with a key already derived (an open page is
// written again with its kept key). The whole seal or open of a page with its passphrase is the
// derivation plus that.

#include <benchmark/benchmark.h>

#include <string>

#include "protect/decipher.h"
#include "protect/page_key.h"
#include "protect/sealed_page.h"
#include "richtext/richtext.h"

namespace {

using namespace jb::protect;

const std::string kPassphrase = "correct horse battery staple";

// About 4 KB of rich text: lines of words as a page of notes holds them.
std::string Page4K() {
    std::string text;
    for (int line = 0; text.size() < 3900; ++line)
        text += "Line " + std::to_string(line) + ": account 4711-0815, the quick brown fox jumps over the dog\n";
    return jb::richtext::RtfFromPlainText(text);
}

void Seal_DeriveKey(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SealKey::Derive(kPassphrase, SealParamsForNewPages()));
    state.counters["MiB"] = SealParamsForNewPages().memLimitKiB / 1024.0;
    state.counters["passes"] = SealParamsForNewPages().opsLimit;
}
BENCHMARK(Seal_DeriveKey)->Unit(benchmark::kMillisecond);

void Seal_4KB_WithKey(benchmark::State& state) {
    const std::string page = Page4K();
    const SealKey key = SealKey::Derive(kPassphrase, SealParamsForNewPages());
    for (auto _ : state) benchmark::DoNotOptimize(SealForStore(key, "0000002A", page));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(Seal_4KB_WithKey)->Unit(benchmark::kMicrosecond);

void Open_4KB_WithKey(benchmark::State& state) {
    const std::string page = Page4K();
    const SealKey key = SealKey::Derive(kPassphrase, SealParamsForNewPages());
    const std::string body = SealedBody(key, "0000002A", page);
    for (auto _ : state) {
        auto payload = PayloadOfSealedBody(body);
        benchmark::DoNotOptimize(OpenPayloadWithKey(key, "0000002A", *payload));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(Open_4KB_WithKey)->Unit(benchmark::kMicrosecond);

// With the passphrase: what sealing a page in the window or `add --seal` costs.
void Seal_4KB(benchmark::State& state) {
    const std::string page = Page4K();
    for (auto _ : state) {
        const SealKey key = SealKey::Derive(kPassphrase, SealParamsForNewPages());
        benchmark::DoNotOptimize(SealForStore(key, "0000002A", page));
    }
}
BENCHMARK(Seal_4KB)->Unit(benchmark::kMillisecond);

// With the passphrase: what opening a locked sealed page costs (the stored key, the payload's
// own salt and parameters).
void Open_4KB(benchmark::State& state) {
    const std::string page = Page4K();
    const SealKey key = SealKey::Derive(kPassphrase, SealParamsForNewPages());
    const SealedWrite stored = SealForStore(key, "0000002A", page);
    // As the store keeps it: enciphered under the stored key, the trailer byte last.
    const std::string body = jb::Rc4Bytes(jb::PageKey(stored.password), stored.text) + '\x45';
    for (auto _ : state) benchmark::DoNotOptimize(OpenSealedPage(kPassphrase, "0000002A", stored.password, body));
}
BENCHMARK(Open_4KB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
