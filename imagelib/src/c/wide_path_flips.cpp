// The flips of files named in UTF-16, as Windows names them: the names reach the files through the
// system's UTF-16 calls, whatever the ANSI code page.
#if defined(_WIN32)

#include <cerrno>
#include <optional>
#include <string>

#include <corvane/exact_flip.h>
#include <corvane/flip.h>
#include <corvane/pipe_flip.h>

#include "flip_results.h"
#include "host_path.h"

namespace corvane {

namespace {

// Each wide flip goes through here: both paths become UTF-8 strings that live until the narrow
// flip returns, since that flip gets only their c_str pointers.
template <typename Flip>
FlipResult FlipNamed(const wchar_t* inputPath, const wchar_t* outputPath, const Flip& flip) noexcept {
    // No memory for the paths: nothing was opened.
    return Shielded([&] {
        // utf8 is held across the whole flip, not only the two conversions.
        const Utf8Paths utf8;
        const std::optional<std::string> input = Utf8PathOf(inputPath);
        const std::optional<std::string> output = Utf8PathOf(outputPath);
        // A null path, or one with no UTF-8 form, passes null to the narrow flip.
        return flip(input ? input->c_str() : nullptr, output ? output->c_str() : nullptr);
    });
}

}  // namespace

FlipResult FlipFile(const wchar_t* inputPath, const wchar_t* outputPath, FlipDirection direction,
                    const FlipOptions& options) noexcept {
    return FlipNamed(inputPath, outputPath, [&](const char* input, const char* output) {
        // The char pointer arguments select the narrow FlipFile overload, so this is not a
        // recursive call.
        return FlipFile(input, output, direction, options);
    });
}

FlipResult FlipFileExactly(const wchar_t* inputPath, const wchar_t* outputPath, FlipDirection direction,
                           const FlipOptions& options) noexcept {
    return FlipNamed(inputPath, outputPath, [&](const char* input, const char* output) {
        // The same holds here: the narrow FlipFileExactly is called.
        return FlipFileExactly(input, output, direction, options);
    });
}

FlipResult FlipFromPipe(std::FILE* input, const wchar_t* outputPath, FlipDirection direction, FlipMethod method,
                        const FlipOptions& options) noexcept {
    // A pipe has no name, so the input path stays null and the lambda ignores it.
    return FlipNamed(nullptr, outputPath, [&](const char*, const char* output) {
        return FlipFromPipe(input, output, direction, method, options);
    });
}

FlipResult FlipToDescriptor(const wchar_t* inputPath, int outputDescriptor, FlipDirection direction, FlipMethod method,
                            const FlipOptions& options) noexcept {
    // The output is a descriptor, so only the input path is converted.
    return FlipNamed(inputPath, nullptr, [&](const char* input, const char*) {
        return FlipToDescriptor(input, outputDescriptor, direction, method, options);
    });
}

}  // namespace corvane

#endif
