/*
 * Converts the stored pixels-per-metre fields to and from dots per inch, truncating toward zero
 * both ways.
 */
#include <limits>

#include <corvane/bmp_image.h>

namespace corvane {

namespace {

constexpr double kPelsPerMeterPerDpi = 39.37007874015748;
constexpr double kMetersPerInch = 0.0254;

int DpiFromPelsPerMeter(std::int32_t& pelsPerMeter) {
    // A field of 0 is overwritten with the default, so reading the DPI can change the stored
    // field; this is why the getters are not const.
    if (pelsPerMeter == 0) pelsPerMeter = kDefaultPelsPerMeter;
    // For example, 3780 pixels per metre gives 3780 x 0.0254 = 96.012, which truncates to 96.
    return static_cast<int>(static_cast<double>(pelsPerMeter) * kMetersPerInch);
}

// Truncates toward zero; a product beyond the 32-bit range saturates instead of being undefined.
std::int32_t PelsPerMeterFromDpi(int dpi) {
    // For example, 96 dpi gives 3779.52..., which truncates to 3779.
    const double pelsPerMeter = static_cast<double>(dpi) * kPelsPerMeterPerDpi;
    if (pelsPerMeter >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (pelsPerMeter <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(pelsPerMeter);
}

}  // namespace

void BmpImage::SetResolutionDpi(int horizontalDpi, int verticalDpi) {
    xPelsPerMeter = PelsPerMeterFromDpi(horizontalDpi);
    yPelsPerMeter = PelsPerMeterFromDpi(verticalDpi);
}

int BmpImage::HorizontalDpi() { return DpiFromPelsPerMeter(xPelsPerMeter); }

int BmpImage::VerticalDpi() { return DpiFromPelsPerMeter(yPelsPerMeter); }

}  // namespace corvane
