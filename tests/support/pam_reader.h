#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A reference picture: rows top to bottom, three bytes (red, green, blue) a pixel.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    const std::uint8_t* At(int column, int row) const {
        return rgb.data() +
               3 * (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column));
    }
};

// Reads a PAM file of tuple type RGB with maxval 255.
RgbPicture ReadPam(const std::string& path);

}  // namespace testing_support
