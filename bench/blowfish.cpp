// Blowfish on 4 KB pages, the unit that encrypted files read and write:
// encryption and decryption throughput, and the key schedule that runs each
// time a cipher is made.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kernel/encryption/create_encryptor.h"
#include "zshared/codecs/encryption_key.h"

namespace {

orx::smart_ptr<orx::EncryptionKey> BenchKey() {
    return orx::smart_ptr<orx::EncryptionKey>(new orx::EncryptionKey("benchmark key"));
}

void BM_BlowfishPage(benchmark::State& state) {
    auto direction = static_cast<orx::I_Encryptor::EDirection>(state.range(0));
    auto cipher = orx::CreateEncryptor(orx::kEncryptorBlowfish, BenchKey(), direction);
    std::vector<unsigned char> page(4096);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<unsigned char>(i * 31);
    for (auto _ : state) {
        cipher->ProcessBlock(page.data(), static_cast<unsigned int>(page.size()));
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_BlowfishPage)->Arg(0)->Arg(1)->ArgName("decrypt");

void BM_BlowfishKeySchedule(benchmark::State& state) {
    auto key = BenchKey();
    for (auto _ : state) {
        auto cipher = orx::CreateEncryptor(orx::kEncryptorBlowfish, key, orx::I_Encryptor::kEncrypt);
        benchmark::DoNotOptimize(cipher.get());
    }
}
BENCHMARK(BM_BlowfishKeySchedule);

}  // namespace

BENCHMARK_MAIN();
