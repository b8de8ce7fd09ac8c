// Micro-benchmarks of the image library's hot paths, per depth: Load, Save, the mirror and the
// nearest-colour search. Run: build/bin/imagelib_benchmarks
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_picture.h"
#include "image_mirror.h"

namespace {

// Side of the square picture: BENCH_SIDE when it is set, 1024 otherwise. Each benchmark in this
// file uses the same side.
const int kSide = std::getenv("BENCH_SIDE") ? std::atoi(std::getenv("BENCH_SIDE")) : 1024;

// One path per depth in the system's temporary folder, so the Load and Save runs at different
// depths never share a file.
std::string BenchFile(int depth) {
    return (std::filesystem::temp_directory_path() / ("corvane-bench-" + std::to_string(depth) + ".bmp")).string();
}

// Adds one run per depth from 1 to 32 bits; each run reads its depth back through state.range(0).
void SetDepthArguments(benchmark::internal::Benchmark* benchmark) {
    for (int depth : {1, 4, 8, 16, 24, 32}) benchmark->Arg(depth);
}

// Counts pixels, not bytes, so the depths can be compared; at the default side, 10 iterations
// report 10 × 1024 × 1024 = 10 485 760 items.
void SetPixelCounters(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kSide * kSide); }

void BM_Load(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    corvane::BmpImage source;
    PaintBenchPicture(source, kSide, kSide, depth);
    const std::string path = BenchFile(depth);
    // The file is written once before the timed loop, so only Load is measured.
    source.Save(path.c_str());
    for (auto _ : state) {
        corvane::BmpImage image;
        // DoNotOptimize keeps the call's result alive so the Load is not dropped.
        benchmark::DoNotOptimize(image.Load(path.c_str()));
    }
    SetPixelCounters(state);
    std::filesystem::remove(path);
}
BENCHMARK(BM_Load)->Apply(SetDepthArguments)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    corvane::BmpImage image;
    PaintBenchPicture(image, kSide, kSide, depth);
    const std::string path = BenchFile(depth);
    for (auto _ : state) benchmark::DoNotOptimize(image.Save(path.c_str()));
    SetPixelCounters(state);
    std::filesystem::remove(path);
}
BENCHMARK(BM_Save)->Apply(SetDepthArguments)->Unit(benchmark::kMillisecond);

void BM_MirrorTopToBottom(benchmark::State& state) {
    corvane::BmpImage image;
    PaintBenchPicture(image, kSide, kSide, 24);
    // The same image is mirrored in place each iteration, so it flips back and forth; the work per
    // iteration is the same either way.
    for (auto _ : state) corvane::MirrorTopToBottom(image);
    SetPixelCounters(state);
}
BENCHMARK(BM_MirrorTopToBottom)->Unit(benchmark::kMillisecond);

void BM_MirrorLeftToRight(benchmark::State& state) {
    corvane::BmpImage image;
    PaintBenchPicture(image, kSide, kSide, 24);
    for (auto _ : state) corvane::MirrorLeftToRight(image);
    SetPixelCounters(state);
}
BENCHMARK(BM_MirrorLeftToRight)->Unit(benchmark::kMillisecond);

void BM_NearestColorIndex(benchmark::State& state) {
    corvane::BmpImage image;
    image.SetBitDepth(static_cast<int>(state.range(0)));
    std::uint32_t seed = 1;
    for (auto _ : state) {
        // A linear congruential step gives a different colour each iteration; the channels come
        // from the upper three bytes, which vary more than the low bits of such a generator.
        seed = seed * 1664525u + 1013904223u;
        const corvane::Pixel color{static_cast<std::uint8_t>(seed >> 8), static_cast<std::uint8_t>(seed >> 16),
                                   static_cast<std::uint8_t>(seed >> 24), 0};
        benchmark::DoNotOptimize(image.NearestColorIndex(color));
    }
}
// Only the indexed depths, which have a colour table to search.
BENCHMARK(BM_NearestColorIndex)->Arg(1)->Arg(4)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
