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
#include "utf.h"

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
        const auto inputPath = Utf8ToUtf16((corpus / input).string());
        const auto outputPath = Utf8ToUtf16((references / (name + ".bmp")).string());
        if (!inputPath || !outputPath) {
            std::cerr << "flip_reference: paths must be UTF-8\n";
            return 1;
        }
        const int result = BMPFlip(inputPath->c_str(), outputPath->c_str(), direction);
        std::ofstream(references / (name + ".result")) << result << "\n";
        ++count;
    }
    std::cout << "flip_reference: " << count << " cases\n";
    return count > 0 ? 0 : 1;
}
