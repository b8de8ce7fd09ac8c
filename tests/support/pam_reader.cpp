/*
 * Reads a reference picture from a PAM file. It checks for the P7 magic at the start and for an
 * ENDHDR line, and takes WIDTH and HEIGHT from the words of the header. It then copies the width
 * times height times three bytes that follow.
 */
#include "pam_reader.h"

#include <sstream>
#include <stdexcept>

#include "bmp_builder.h"

namespace testing_support {

RgbPicture ReadPam(const std::string& path) {
    const Bytes bytes = ReadFileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t headerEnd = text.find("ENDHDR\n");
    if (text.rfind("P7\n", 0) != 0 || headerEnd == std::string::npos)
        throw std::runtime_error("not a PAM file: " + path);
    RgbPicture picture;
    std::istringstream header(text.substr(0, headerEnd));
    std::string key;
    while (header >> key) {
        if (key == "WIDTH")
            header >> picture.width;
        else if (key == "HEIGHT")
            header >> picture.height;
    }
    // Seven is the length of "ENDHDR\n". For example, a 2 by 3 picture needs 18 data bytes from
    // here.
    const std::size_t dataStart = headerEnd + 7;
    const std::size_t dataSize = 3 * static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    if (bytes.size() < dataStart + dataSize) throw std::runtime_error("short PAM file: " + path);
    picture.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(dataStart),
                       bytes.begin() + static_cast<std::ptrdiff_t>(dataStart + dataSize));
    return picture;
}

}  // namespace testing_support
