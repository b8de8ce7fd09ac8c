/*
 * Builds the JSON members of a file report. The file header is always present; the layout fields
 * appear only when an info header was read; then come whether each flip method takes the file and
 * why not. Nested objects are built as separate JsonObject texts and added raw, so each helper
 * returns either an object's JSON or the literal null. ReportJsonMembers returns the members
 * without braces, leaving the enclosing object to the caller.
 */
#include <string>

#include <corvane/file_report.h>

#include "report_words.h"

namespace corvane {

namespace {

// Members of one JSON object, in the order they are added.
class JsonObject {
public:
    // The name goes through JsonString, but the json argument is appended as given, so callers
    // must pass valid JSON such as "null", a number or another object's Json().
    JsonObject& Raw(const std::string& name, const std::string& json) {
        Separate();
        text.append(JsonString(name)).append(":").append(json);
        return *this;
    }
    JsonObject& Number(const std::string& name, long long value) { return Raw(name, std::to_string(value)); }
    JsonObject& Text(const std::string& name, const std::string& value) { return Raw(name, JsonString(value)); }
    JsonObject& Boolean(const std::string& name, bool value) { return Raw(name, value ? "true" : "false"); }
    std::string Members() const { return text; }
    std::string Json() const { return "{" + text + "}"; }

private:
    // A comma goes before every member but the first, so the text stays valid JSON for any number
    // of members.
    void Separate() {
        if (!text.empty()) text.push_back(',');
    }

    std::string text;
};

JsonObject FileHeader(const BmpFileHeader& header) {
    JsonObject object;
    object.Number("bfType", header.bfType).Number("bfSize", header.bfSize);
    object.Number("bfReserved1", header.bfReserved1).Number("bfReserved2", header.bfReserved2);
    return object.Number("bfOffBits", header.bfOffBits);
}

std::string Masks(const FileReport& report) {
    const ExactLayout& layout = report.layout;
    JsonObject masks;
    if (layout.hasMasks) {
        masks.Number("red", layout.redMask).Number("green", layout.greenMask).Number("blue", layout.blueMask);
        return masks.Number("alpha", layout.alphaMask).Boolean("used", true).Json();
    }
    // When no masks are in use, masks the header merely stores are still shown with "used" set to
    // false; none stored gives null, and three stored give no alpha.
    if (layout.storedMaskCount == 0) return "null";
    const std::uint32_t* stored = layout.storedMasks;
    masks.Number("red", stored[0]).Number("green", stored[1]).Number("blue", stored[2]);
    if (layout.storedMaskCount == 4) masks.Number("alpha", stored[3]);
    return masks.Boolean("used", false).Json();
}

std::string ColourTable(const ExactLayout& layout) {
    if (layout.tableEntries == 0) return "null";
    JsonObject table;
    table.Number("entries", layout.tableEntries).Number("entryBytes", layout.tableEntryBytes);
    return table.Number("offset", layout.tableOffset).Json();
}

std::string Profile(const ExactLayout& layout) {
    // An offset of 0 is read as no profile.
    if (layout.profileOffset == 0) return "null";
    JsonObject profile;
    return profile.Number("offset", static_cast<long long>(ProfileFileOffset(layout)))
        .Number("bytes", layout.profileBytes)
        .Json();
}

std::string ResolutionJson(const FileReport& report) {
    const auto resolution = Resolution(report);
    if (!resolution) return "null";
    JsonObject object;
    return object.Number("xPixelsPerMetre", resolution->first).Number("yPixelsPerMetre", resolution->second).Json();
}

void AddLayout(JsonObject& object, const FileReport& report) {
    const ExactLayout& layout = report.layout;
    // A zero info header size means the layout was not read, so only the file header and the
    // verdicts appear.
    if (layout.infoHeaderSize == 0) return;
    object.Number("headerBytes", layout.infoHeaderSize).Text("header", HeaderKind(layout));
    object.Number("width", layout.width).Number("height", layout.height).Boolean("topDown", layout.TopDown());
    object.Raw("resolution", ResolutionJson(report));
    object.Number("bitsPerPixel", layout.bitDepth).Number("compression", layout.compression);
    object.Text("compressionName", CompressionName(layout.compression));
    object.Raw("masks", Masks(report)).Raw("colourTable", ColourTable(layout));
    const auto used = ColoursUsed(report);
    object.Raw("coloursUsed", used ? std::to_string(*used) : "null");
    // Row bytes are left out for run-length pixels, whose rows have no fixed size.
    if (!layout.RunLength()) object.Number("rowBytes", static_cast<long long>(layout.rowBytes));
    object.Number("pixelOffset", layout.pixelOffset);
    // A pipe report is read only up to its pixels, so it has no length for a run-length stream and
    // no count of missing rows; both are written as null rather than as 0.
    object.Raw("pixelBytes", report.headsOnly && layout.RunLength() ? "null" : std::to_string(layout.pixelBytes));
    object.Raw("missingRows", report.headsOnly ? "null" : std::to_string(layout.missingRows));
    object.Raw("colourProfile", Profile(layout));
}

}  // namespace

std::string ReportJsonMembers(const FileReport& report) {
    JsonObject object;
    object.Raw("fileHeader", FileHeader(report.check.fileHeader).Json());
    AddLayout(object, report);
    object.Boolean("flip", report.layout.Flippable()).Text("flipRefusal", report.layout.refusal);
    object.Boolean("resave", report.check.Accepted()).Text("resaveRefusal", report.check.reason);
    return object.Members();
}

}  // namespace corvane
