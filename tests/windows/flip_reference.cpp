// The Linux side of the Windows comparison: flips each case of a cases file with the Linux build of
// the library and leaves what it made for the Windows host program to compare with.
//
//   flip_reference CASES BMPSUITE REFERENCES
//
// For each line "folder/file.bmp direction" of CASES it calls BMPFlip on BMPSUITE/folder/file.bmp
// and writes REFERENCES/STEM-DIRECTION.bmp (when BMPFlip writes one) and
// REFERENCES/STEM-DIRECTION.result with BMPFlip's answer.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "CorvaneBMPFlip.h"

namespace {

// The paths here are ASCII (corpus names and a temporary folder); anything else is refused.
bool ToUtf16(const std::string& text, std::u16string& result) {
    result.clear();
    for (const char character : text) {
        if (static_cast<unsigned char>(character) >= 0x80) return false;
        result.push_back(static_cast<char16_t>(character));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: flip_reference CASES BMPSUITE REFERENCES\n";
        return 2;
    }
    std::ifstream cases(argv[1]);
    const std::filesystem::path corpus = argv[2];
    const std::filesystem::path references = argv[3];
    std::string line;
    int count = 0;
    while (std::getline(cases, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string input;
        int direction = 0;
        if (!(fields >> input >> direction)) {
            std::cerr << "flip_reference: bad line: " << line << "\n";
            return 1;
        }
        const std::string name = std::filesystem::path(input).stem().string() + "-" + std::to_string(direction);
        std::u16string inputPath;
        std::u16string outputPath;
        if (!ToUtf16((corpus / input).string(), inputPath) ||
            !ToUtf16((references / (name + ".bmp")).string(), outputPath)) {
            std::cerr << "flip_reference: paths must be ASCII\n";
            return 1;
        }
        const int result = BMPFlip(inputPath.c_str(), outputPath.c_str(), direction);
        std::ofstream(references / (name + ".result")) << result << "\n";
        ++count;
    }
    std::cout << "flip_reference: " << count << " cases\n";
    return count > 0 ? 0 : 1;
}
