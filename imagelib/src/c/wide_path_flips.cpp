// The flips of files named in UTF-16, as Windows names them: the names reach the files through the
// system's UTF-16 calls, whatever the ANSI code page.
#if defined(_WIN32)

#include <cerrno>
#include <optional>
#include <string>

#include <corvane/exact_flip.h>
#include <corvane/flip.h>

#include "host_path.h"

namespace corvane {

namespace {

template <typename Flip>
FlipResult FlipNamed(const wchar_t* inputPath, const wchar_t* outputPath, const Flip& flip) noexcept {
    try {
        const Utf8Paths utf8;
        const std::optional<std::string> input = Utf8PathOf(inputPath);
        const std::optional<std::string> output = Utf8PathOf(outputPath);
        return flip(input ? input->c_str() : nullptr, output ? output->c_str() : nullptr);
    } catch (...) {
        FlipResult refused;  // no memory for the paths: nothing was opened
        refused.outcome = FlipOutcome::InputRefused;
        refused.systemError = ENOMEM;
        return refused;
    }
}

}  // namespace

FlipResult FlipFile(const wchar_t* inputPath, const wchar_t* outputPath, FlipDirection direction,
                    const FlipOptions& options) noexcept {
    return FlipNamed(inputPath, outputPath, [&](const char* input, const char* output) {
        return FlipFile(input, output, direction, options);
    });
}

FlipResult FlipFileExactly(const wchar_t* inputPath, const wchar_t* outputPath, FlipDirection direction,
                           const FlipOptions& options) noexcept {
    return FlipNamed(inputPath, outputPath, [&](const char* input, const char* output) {
        return FlipFileExactly(input, output, direction, options);
    });
}

}  // namespace corvane

#endif
