#pragma once

#include <corvane/flip.h>

#include "file_replacement.h"

namespace corvane {

// Where a flip writes its output, and whether a file found at that name may be replaced. A plain
// path replaces.
struct OutputTarget {
    OutputTarget(const char* outputPath,  // NOLINT(google-explicit-constructor): a path is a target
                 FileReplacement::Existing whenExisting = FileReplacement::Existing::Replace,
                 std::atomic<std::uint64_t>* placedCounter = nullptr)
        : path(outputPath), existing(whenExisting), placed(placedCounter) {}

    // The caller's open descriptor, written directly at its position (FileReplacement::BeginOnDescriptor).
    static OutputTarget OnDescriptor(int outputDescriptor, std::atomic<std::uint64_t>* placedCounter) {
        OutputTarget target(nullptr, FileReplacement::Existing::Replace, placedCounter);
        target.descriptor = outputDescriptor;
        return target;
    }

    // Neither a file's name nor a descriptor: nothing can be written.
    bool NamesNothing() const { return descriptor < 0 && NamesNoFile(path); }

    // The replacement the output is written through, as a plain path would be with `directWrite`.
    std::optional<FileReplacement> Begin(FileReplacement::DirectWrite directWrite, bool* inPlaceDeclined) const;

    const char* path;
    FileReplacement::Existing existing;
    std::atomic<std::uint64_t>* placed;  // FlipOptions::placedCount
    int descriptor = -1;
};

// The target of a flip with `options` to `outputPath`.
OutputTarget TargetOf(const char* outputPath, const FlipOptions& options);

// A flip that keeps an existing output answers OutputKept, nothing written, where a file has the
// output's name before it begins (the input is not opened then); none where it may go on.
std::optional<FlipResult> KeptBeforeStart(const OutputTarget& target);

// What a flip that ended with `result` answers: an output that could not be put in place because a
// file took its name meanwhile is kept, where the target keeps existing files.
FlipResult KeptWhereNameTaken(FlipResult result, const OutputTarget& target);

}  // namespace corvane
