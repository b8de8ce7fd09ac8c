#pragma once

// What every fuzz target defines, and the checks they share. The same targets run under libFuzzer
// and under the plain replay driver.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace corvane {

// Grids beyond this many pixels are refused while fuzzing, so that a header claiming a huge picture
// costs a refusal instead of the fuzzer's whole memory allowance.
inline constexpr std::uint64_t kFuzzPixelLimit = std::uint64_t{1} << 20;

// Stops the run with a message when a property every input must keep is broken; the fuzzer counts
// the stop as a finding.
inline void FuzzCheck(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

}  // namespace corvane
