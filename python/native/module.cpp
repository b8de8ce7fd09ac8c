// corvanebmpflip._native: the image library's flips and checks for the Python package, which turns
// their answers into exceptions and records. Paths arrive as the bytes the system opens; the GIL is
// released while a file or buffer is read and written, so flips on other threads run meanwhile.
#include <cstdint>
#include <iterator>
#include <pybind11/pybind11.h>
#include <string>

#include <corvane/exact_flip.h>
#include <corvane/file_check.h>
#include <corvane/file_report.h>
#include <corvane/flip.h>
#include <corvane/version.h>

#include "memory_flip.h"

namespace py = pybind11;

namespace {

// As bmpflip: a file cut short is refused unless asked to fill, and a picture held in memory whole
// may have 2^28 pixels.
constexpr std::uint64_t kMostPixelsHeldWhole = std::uint64_t{1} << 28;

corvane::FlipOptions ModuleFlipOptions(bool fillMissing = false) {
    corvane::FlipOptions options;
    options.refuseCutShort = !fillMissing;
    options.maxPixelsHeldWhole = kMostPixelsHeldWhole;
    return options;
}

// The package's directions by their place in its list: vertical, horizontal, both.
corvane::FlipDirection DirectionOf(int way) {
    constexpr corvane::FlipDirection kWays[] = {corvane::FlipDirection::TopToBottom,
                                                corvane::FlipDirection::LeftToRight, corvane::FlipDirection::Both};
    if (way < 0 || way >= static_cast<int>(std::size(kWays))) throw py::value_error("unknown direction");
    return kWays[way];
}

// The library's words, as text even where the system's message is not UTF-8.
py::str Words(const std::string& text) {
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

// (outcome, reason, errno, input read failed): outcome 0 flipped, 1 input refused, 2 output failed.
py::tuple Outcome(const corvane::FlipResult& result) {
    return py::make_tuple(static_cast<int>(result.outcome), Words(result.reason), result.systemError,
                          result.inputReadFailed);
}

py::tuple FlipPaths(const py::bytes& input, const py::bytes& output, int way, bool exact, bool fillMissing) {
    const std::string inputPath = input;
    const std::string outputPath = output;
    const corvane::FlipDirection direction = DirectionOf(way);
    corvane::FlipResult result;
    {
        py::gil_scoped_release release;
        const corvane::FlipOptions options = ModuleFlipOptions(fillMissing);
        result = exact ? corvane::FlipFileExactly(inputPath.c_str(), outputPath.c_str(), direction, options)
                       : corvane::FlipFile(inputPath.c_str(), outputPath.c_str(), direction, options);
    }
    return Outcome(result);
}

// The buffer stays exported until the flip ends, so a bytearray cannot be resized under it.
py::tuple FlipBuffer(const py::buffer& data, int way, bool exact, bool fillMissing) {
    const corvane::FlipDirection direction = DirectionOf(way);
    const py::buffer_info view = data.request();
    if (view.ndim != 1 || view.itemsize != 1 || view.strides.at(0) != 1)
        throw py::value_error("flip_bytes takes contiguous bytes");
    corvane_python::MemoryFlip flip;
    {
        py::gil_scoped_release release;
        flip = corvane_python::FlipInMemory(static_cast<const std::uint8_t*>(view.ptr),
                                            static_cast<std::size_t>(view.size), direction, exact,
                                            ModuleFlipOptions(fillMissing));
    }
    py::object written = py::none();
    if (flip.result) written = py::bytes(flip.bytes.get() != nullptr ? flip.bytes.get() : "", flip.size);
    return py::make_tuple(Outcome(flip.result), written);
}

void AddHeaders(py::dict& record, const corvane::FileCheck& check) {
    const corvane::BmpFileHeader& file = check.fileHeader;
    const corvane::BmpInfoHeader& info = check.infoHeader;
    record["file_header"] =
        py::make_tuple(file.bfType, file.bfSize, file.bfReserved1, file.bfReserved2, file.bfOffBits);
    record["info_header"] = py::make_tuple(info.biSize, info.biWidth, info.biHeight, info.biPlanes, info.biBitCount,
                                           info.biCompression, info.biSizeImage, info.biXPelsPerMeter,
                                           info.biYPelsPerMeter, info.biClrUsed, info.biClrImportant);
}

void AddLayout(py::dict& record, const corvane::ExactLayout& layout) {
    record["info_header_size"] = layout.infoHeaderSize;
    record["os2"] = layout.os2;
    record["width"] = layout.width;
    record["height"] = layout.height;
    record["planes"] = layout.planes;
    record["bit_depth"] = layout.bitDepth;
    record["compression"] = layout.compression;
    record["masks"] =
        layout.hasMasks
            ? py::object(py::make_tuple(layout.redMask, layout.greenMask, layout.blueMask, layout.alphaMask))
            : py::object(py::none());
    record["table_offset"] = layout.tableOffset;
    record["table_entries"] = layout.tableEntries;
    record["table_entry_bytes"] = layout.tableEntryBytes;
    record["row_bytes"] = layout.rowBytes;
    record["pixel_offset"] = layout.pixelOffset;
    record["pixel_bytes"] = layout.pixelBytes;
    record["missing_rows"] = layout.missingRows;
    record["profile_offset"] = layout.profileOffset;
    record["profile_bytes"] = layout.profileBytes;
    record["file_length"] = layout.fileLength;
    record["declared_file_length"] = layout.declaredFileLength;
    record["image_size"] = layout.imageSize;
}

// Why a flip refuses the reported file, in the verdict --info gives; empty when it takes it.
std::string Refusal(const corvane::FileReport& report, corvane::FlipMethod method) {
    const corvane::FlipVerdict verdict = corvane::JudgeFlip(report, method, ModuleFlipOptions());
    return verdict.flips ? std::string() : verdict.reason;
}

// What --info shows of a file: both headers, the exact flip's layout and both verdicts; and whether
// the file could be opened (system_error) and holds BMP headers at all (headers_read).
py::dict CheckPath(const py::bytes& path) {
    const std::string filePath = path;
    corvane::FileReport report;
    std::string exactRefusal;
    std::string resaveRefusal;
    {
        py::gil_scoped_release release;
        report = corvane::ReportFile(filePath.c_str());
        exactRefusal = Refusal(report, corvane::FlipMethod::Exact);
        resaveRefusal = Refusal(report, corvane::FlipMethod::Resaved);
    }
    py::dict record;
    record["system_error"] = report.failure.systemError;
    record["reason"] = Words(report.failure.reason);
    record["headers_read"] = static_cast<bool>(report.failure);
    AddHeaders(record, report.check);
    AddLayout(record, report.layout);
    record["flip_refusal"] = Words(exactRefusal);
    record["resave_refusal"] = Words(resaveRefusal);
    return record;
}

}  // namespace

PYBIND11_MODULE(_native, module) {
    module.doc() = "The image library's flips and checks; use the corvanebmpflip package instead.";
    module.attr("library_version") = corvane::LibraryVersion();
    module.def("flip", &FlipPaths, py::arg("input"), py::arg("output"), py::arg("direction"), py::arg("exact"),
               py::arg("fill_missing"));
    module.def("flip_bytes", &FlipBuffer, py::arg("data"), py::arg("direction"), py::arg("exact"),
               py::arg("fill_missing"));
    module.def("check", &CheckPath, py::arg("path"));
}
