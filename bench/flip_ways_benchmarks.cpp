// Every way the flip of stored rows can take for one picture, timed on this machine beside the
// safe copy of the same file (the bytes copied into a fresh file by the system, which is then
// renamed over the old one, as `cat IN > T && mv T OUT` does): rows that need no change copied by
// one read and one gathered write per block (top to bottom only), the block loop with positioned
// reads and writes, the block loop through the stream's buffer, and rows cut into pieces.
// bench/flip_ways.py runs it and prints the ways side by side. BENCH_SIDE sets the side (4096).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_picture.h"
#include "safe_copy.h"
#include "way_runner.h"

namespace {

const int kSide = std::getenv("BENCH_SIDE") ? std::atoi(std::getenv("BENCH_SIDE")) : 4096;

enum class Way { SafeCopy, Gathered, Positioned, ThroughStream, Pieces };

struct WayName {
    Way way;
    const char* name;
};
constexpr WayName kWays[] = {{Way::SafeCopy, "copy"},
                             {Way::Gathered, "gathered"},
                             {Way::Positioned, "block"},
                             {Way::ThroughStream, "block-stream"},
                             {Way::Pieces, "pieces"}};

std::filesystem::path Folder() { return std::filesystem::temp_directory_path() / "corvane-flip-ways"; }

std::string Picture(int depth) {
    const std::filesystem::path path = Folder() / ("in-" + std::to_string(depth) + ".bmp");
    if (!std::filesystem::exists(path)) {
        corvane::BmpImage image;
        PaintBenchPicture(image, kSide, kSide, depth, depth == 8);
        std::filesystem::create_directories(Folder());
        image.Save(path.string().c_str());
    }
    return path.string();
}

corvane::StoredFlipOptions OptionsFor(Way way, int depth) {
    corvane::StoredFlipOptions options;
    options.gatheredCopy = way == Way::Gathered;
    if (way == Way::ThroughStream) options.blockIo = corvane::BlockIo::ThroughStream;
    // A quarter of a stored row: every row goes in four pieces.
    if (way == Way::Pieces) options.blockBytes = (static_cast<std::uint64_t>(kSide) * depth / 8 + 3) / 4;
    return options;
}

void FlipOneWay(benchmark::State& state, Way way, int depth, corvane::FlipDirection direction) {
    const std::string input = Picture(depth);
    const std::string output = (Folder() / "out.bmp").string();
    const corvane::StoredFlipOptions options = OptionsFor(way, depth);
    for (auto _ : state) {
        const bool done = way == Way::SafeCopy ? CopySafely(input, output)
                                               : testing_support::FlipByStoredRows(input, output, direction, options) ==
                                                     corvane::WayOutcome::Flipped;
        if (!done) state.SkipWithError("the flip failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(input)));
}

void RegisterWays() {
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        for (const auto direction : {corvane::FlipDirection::TopToBottom, corvane::FlipDirection::LeftToRight}) {
            const bool vertical = direction == corvane::FlipDirection::TopToBottom;
            for (const WayName& way : kWays) {
                if (way.way == Way::Gathered && !vertical) continue;
                const std::string name = std::string("flip/") + std::to_string(depth) + "/" +
                                         (vertical ? "vertical" : "horizontal") + "/" + way.name;
                benchmark::RegisterBenchmark(name.c_str(), FlipOneWay, way.way, depth, direction)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterWays();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
