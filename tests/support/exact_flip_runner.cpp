/*
 * Runs corvane's exact flip and exact layout reader on bytes held in memory by first writing them
 * to files in the runner's own TempDir. Every call reuses the same file names, so each call
 * overwrites the files of the one before.
 */
#include "exact_flip_runner.h"

#include <filesystem>

namespace testing_support {

ExactFlipRun ExactFlipRunner::Flip(const Bytes& input, corvane::FlipDirection direction,
                                   const corvane::FlipOptions& options) {
    const std::string inputPath = folder.File("input.bmp");
    const std::string outputPath = folder.File("output.bmp");
    WriteFileBytes(inputPath, input);
    // Removing output left by an earlier call makes outputWritten show only what this flip wrote.
    std::filesystem::remove(outputPath);
    ExactFlipRun run;
    run.result = corvane::FlipFileExactly(inputPath.c_str(), outputPath.c_str(), direction, options);
    run.outputWritten = std::filesystem::exists(outputPath);
    if (run.outputWritten) run.output = ReadFileBytes(outputPath);
    return run;
}

corvane::ExactLayout ExactFlipRunner::Layout(const Bytes& input) {
    const std::string path = folder.File("layout.bmp");
    WriteFileBytes(path, input);
    return corvane::ReadExactLayout(path.c_str());
}

}  // namespace testing_support
