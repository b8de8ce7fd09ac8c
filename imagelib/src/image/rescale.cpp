#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

#include <corvane/rescale.h>
#include <corvane/warnings.h>

// Every double operation below is done one at a time in the order written, so results are the same
// bit for bit on every host; the build keeps the compiler from fusing multiplies and adds here.
// Intermediate results held with more precision than a double (the x87 unit of 32-bit x86) would
// give other pixels, so such a build stops here; imagelib/CMakeLists.txt asks for SSE arithmetic
// on those hosts.
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "the resampler needs double arithmetic without excess precision (FLT_EVAL_METHOD 0)"
#endif

namespace corvane {

namespace {

struct GridSize {
    std::int64_t width;
    std::int64_t height;
};

char UpperCaseAscii(char mode) { return mode >= 'a' && mode <= 'z' ? static_cast<char>(mode - 'a' + 'A') : mode; }

bool IsPrintableAscii(char character) { return character >= ' ' && character <= '~'; }

// The mode as passed when it is a printable character; otherwise its code (0x00 for a NUL), so
// that the line is never cut short or broken.
void WarnUnknownMode(char mode) {
    if (!WarningsEnabled()) return;
    char text[1024];
    if (IsPrintableAscii(mode)) {
        std::snprintf(text, sizeof text, "Bitmora Error: Unknown rescale mode %c requested\n", mode);
    } else {
        std::snprintf(text, sizeof text, "Bitmora Error: Unknown rescale mode 0x%02X requested\n",
                      static_cast<unsigned>(static_cast<unsigned char>(mode)));
    }
    ReportWarning(text);
}

// floor(value) as a 64-bit size; values beyond any grid side saturate instead of overflowing.
std::int64_t FloorToSize(double value) {
    constexpr double kBeyondAnySide = 4.0 * static_cast<double>(std::numeric_limits<std::int32_t>::max());
    const double floored = std::floor(value);
    if (floored >= kBeyondAnySide) return static_cast<std::int64_t>(kBeyondAnySide);
    if (floored <= -kBeyondAnySide) return -static_cast<std::int64_t>(kBeyondAnySide);
    return static_cast<std::int64_t>(floored);
}

std::int64_t PercentOf(std::int64_t side, std::int64_t percent) {
    return FloorToSize(static_cast<double>(side * percent) * 0.01);
}

// The other side when one side becomes `newSide`: floor((newSide / side) x otherSide).
std::int64_t FollowAspect(std::int64_t newSide, std::int64_t side, std::int64_t otherSide) {
    return FloorToSize((static_cast<double>(newSide) / static_cast<double>(side)) * static_cast<double>(otherSide));
}

// The result size for a known upper-case mode, each side raised to at least 1.
GridSize NewSize(char mode, std::int64_t width, std::int64_t height, std::int64_t n) {
    if (mode == 'F') mode = width > height ? 'W' : 'H';
    GridSize size{};
    if (mode == 'P') size = {PercentOf(width, n), PercentOf(height, n)};
    if (mode == 'W') size = {n, FollowAspect(n, width, height)};
    if (mode == 'H') size = {FollowAspect(n, height, width), n};
    if (size.width < 1) size.width = 1;
    if (size.height < 1) size.height = 1;
    return size;
}

bool IsKnownMode(char mode) { return mode == 'P' || mode == 'W' || mode == 'H' || mode == 'F'; }

bool FitsSides(const GridSize& size) {
    constexpr std::int64_t kLargestSide = std::numeric_limits<std::int32_t>::max();
    return size.width <= kLargestSide && size.height <= kLargestSide;
}

// A channel sum truncated toward zero, its low 8 bits kept. The weights of a sum add up to 1, so
// every sum lies within 0 to 255 up to rounding.
std::uint8_t ChannelByte(double sum) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(sum)); }

// Where target index `index` of `newSide` samples a source side of `oldSide`: first to first,
// last to last.
double SamplePosition(int index, int oldSide, int newSide) {
    return (static_cast<double>(index) * (static_cast<double>(oldSide) - 1.0)) / (static_cast<double>(newSide) - 1.0);
}

struct Sample {
    int whole;
    double fraction;
};

Sample SplitPosition(double position) {
    const int whole = static_cast<int>(std::floor(position));
    return {whole, position - static_cast<double>(whole)};
}

double Byte(std::uint8_t channel) { return static_cast<double>(channel); }

Pixel InnerPixel(const BmpImage& source, Sample x, Sample y, std::uint8_t alpha) {
    const double fx = x.fraction;
    const double fy = y.fraction;
    const double w11 = fx * fy;
    const double w00 = ((1.0 - fx) - fy) + w11;
    const double w01 = fy - w11;
    const double w10 = fx - w11;
    const Pixel p00 = source.GetPixel(x.whole, y.whole);
    const Pixel p10 = source.GetPixel(x.whole + 1, y.whole);
    const Pixel p01 = source.GetPixel(x.whole, y.whole + 1);
    const Pixel p11 = source.GetPixel(x.whole + 1, y.whole + 1);
    const auto redOrGreen = [&](std::uint8_t Pixel::*channel) {
        return ChannelByte(((Byte(p10.*channel) * w10 + Byte(p01.*channel) * w01) + Byte(p11.*channel) * w11) +
                           Byte(p00.*channel) * w00);
    };
    const double blue = ((Byte(p11.blue) * w11 + Byte(p00.blue) * w00) + Byte(p10.blue) * w10) + Byte(p01.blue) * w01;
    return Pixel{ChannelByte(blue), redOrGreen(&Pixel::green), redOrGreen(&Pixel::red), alpha};
}

// Linear blend between two source pixels: `far` weighted by `fraction`, `near` by the rest.
Pixel EdgePixel(const Pixel& far, const Pixel& near, double fraction, std::uint8_t alpha) {
    const double rest = 1.0 - fraction;
    const auto blend = [&](std::uint8_t Pixel::*channel) {
        return ChannelByte(Byte(far.*channel) * fraction + Byte(near.*channel) * rest);
    };
    return Pixel{blend(&Pixel::blue), blend(&Pixel::green), blend(&Pixel::red), alpha};
}

// Fills every target pixel from the source. The target was just resized, so its alpha bytes are
// those of a fresh grid and stay untouched except at the corner.
void Resample(const BmpImage& source, BmpImage& target) {
    const int oldWidth = source.Width();
    const int oldHeight = source.Height();
    const int newWidth = target.Width();
    const int newHeight = target.Height();
    for (int j = 0; j + 1 < newHeight; ++j) {
        const Sample y = SplitPosition(SamplePosition(j, oldHeight, newHeight));
        for (int i = 0; i + 1 < newWidth; ++i) {
            Pixel& out = target.PixelAt(i, j);
            out = InnerPixel(source, SplitPosition(SamplePosition(i, oldWidth, newWidth)), y, out.alpha);
        }
        Pixel& lastColumn = target.PixelAt(newWidth - 1, j);
        lastColumn = EdgePixel(source.GetPixel(oldWidth - 1, y.whole + 1), source.GetPixel(oldWidth - 1, y.whole),
                               y.fraction, lastColumn.alpha);
    }
    for (int i = 0; i + 1 < newWidth; ++i) {
        const Sample x = SplitPosition(SamplePosition(i, oldWidth, newWidth));
        Pixel& lastRow = target.PixelAt(i, newHeight - 1);
        lastRow = EdgePixel(source.GetPixel(x.whole + 1, oldHeight - 1), source.GetPixel(x.whole, oldHeight - 1),
                            x.fraction, lastRow.alpha);
    }
    target.PixelAt(newWidth - 1, newHeight - 1) = source.GetPixel(oldWidth - 1, oldHeight - 1);
}

}  // namespace

bool Rescale(BmpImage& image, char mode, int newDimension) {
    const char upperMode = UpperCaseAscii(mode);
    // The copy comes first, whatever the mode; copying reads the dots per inch, which stores the
    // default resolution into a field of 0.
    BmpImage source(image);
    if (!IsKnownMode(upperMode)) {
        WarnUnknownMode(mode);
        return false;
    }
    // A copy that could not get its grid stays 1 by 1.
    if (source.Width() != image.Width() || source.Height() != image.Height()) return false;

    const GridSize size = NewSize(upperMode, source.Width(), source.Height(), newDimension);
    if (!FitsSides(size)) return false;
    if (!image.SetSize(static_cast<int>(size.width), static_cast<int>(size.height))) return false;
    image.SetBitDepth(24);
    Resample(source, image);
    return true;
}

}  // namespace corvane
