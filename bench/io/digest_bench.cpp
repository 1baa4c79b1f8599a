// MD5 and SHA-1 of 16 MB with the buffers' own digests against OpenSSL 3's
// MD5() and SHA1() on the same bytes.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "engine/buffers/digests.h"

namespace {

const std::vector<uint8_t>& Bytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(16 * 1024 * 1024);
        uint32_t x = 2463534242u;
        for (uint8_t& byte : b) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            byte = static_cast<uint8_t>(x);
        }
        return b;
    }();
    return bytes;
}

void BM_Md5Ours(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Md5_Hex(Bytes().data(), Bytes().size()));
}
BENCHMARK(BM_Md5Ours)->Unit(benchmark::kMillisecond);

void BM_Md5OpenSsl(benchmark::State& state)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        EVP_Digest(Bytes().data(), Bytes().size(), digest, nullptr, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Md5OpenSsl)->Unit(benchmark::kMillisecond);

void BM_Sha1Ours(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Sha1_Hex(Bytes().data(), Bytes().size()));
}
BENCHMARK(BM_Sha1Ours)->Unit(benchmark::kMillisecond);

void BM_Sha1OpenSsl(benchmark::State& state)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        EVP_Digest(Bytes().data(), Bytes().size(), digest, nullptr, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Sha1OpenSsl)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("MD5 of 16 MB, ours / OpenSSL", "BM_Md5Ours", "BM_Md5OpenSsl");
    reporter.PrintRatio("SHA-1 of 16 MB, ours / OpenSSL", "BM_Sha1Ours", "BM_Sha1OpenSsl");
    benchmark::Shutdown();
    return 0;
}
