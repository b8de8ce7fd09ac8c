/*
 * Builds the one-line JSON object that --info --json prints for each file. JsonObject gathers
 * comma-separated members in the order they are added. Helpers build nested objects for the file
 * header, masks, colour table, profile and resolution, each answering null when there is nothing
 * to show. InfoJson adds the file name, then either just an error for a failed file, or the
 * headers, the layout and both flips' verdicts.
 */
#include <string>

#include "file_info.h"
#include "json_text.h"
#include "layout_info.h"

namespace {

// Members of one JSON object, in the order they are added.
class JsonObject {
public:
    JsonObject& Raw(const std::string& name, const std::string& json) {
        Separate();
        // Only the name is escaped here; `json` is appended as given, so it must already be JSON
        // text, while Text escapes its value through JsonString.
        text.append(JsonString(name)).append(":").append(json);
        return *this;
    }
    JsonObject& Number(const std::string& name, long long value) { return Raw(name, std::to_string(value)); }
    JsonObject& Text(const std::string& name, const std::string& value) { return Raw(name, JsonString(value)); }
    JsonObject& Boolean(const std::string& name, bool value) { return Raw(name, value ? "true" : "false"); }
    // Appends text that already holds whole members, adding only the separating comma.
    JsonObject& Members(const std::string& members) {
        Separate();
        text.append(members);
        return *this;
    }
    std::string Json() const { return "{" + text + "}"; }

private:
    void Separate() {
        // The comma goes before every member but the first, so an empty object stays "{}" and none
        // trails.
        if (!text.empty()) text.push_back(',');
    }

    std::string text;
};

JsonObject FileHeader(const corvane::BmpFileHeader& header) {
    JsonObject object;
    object.Number("bfType", header.bfType).Number("bfSize", header.bfSize);
    object.Number("bfReserved1", header.bfReserved1).Number("bfReserved2", header.bfReserved2);
    return object.Number("bfOffBits", header.bfOffBits);
}

std::string Masks(const FileInfo& info) {
    const corvane::ExactLayout& layout = info.layout;
    JsonObject masks;
    // Masks in use give all four with used true; masks stored but unused give the three or four
    // stored, with used false; none stored gives null.
    if (layout.hasMasks) {
        masks.Number("red", layout.redMask).Number("green", layout.greenMask).Number("blue", layout.blueMask);
        return masks.Number("alpha", layout.alphaMask).Boolean("used", true).Json();
    }
    if (layout.storedMaskCount == 0) return "null";
    const std::uint32_t* stored = layout.storedMasks;
    masks.Number("red", stored[0]).Number("green", stored[1]).Number("blue", stored[2]);
    if (layout.storedMaskCount == 4) masks.Number("alpha", stored[3]);
    return masks.Boolean("used", false).Json();
}

std::string ColourTable(const corvane::ExactLayout& layout) {
    if (layout.tableEntries == 0) return "null";
    JsonObject table;
    table.Number("entries", layout.tableEntries).Number("entryBytes", layout.tableEntryBytes);
    return table.Number("offset", layout.tableOffset).Json();
}

std::string Profile(const corvane::ExactLayout& layout) {
    if (layout.profileOffset == 0) return "null";
    // The 14 bytes of the file header are added to profileOffset: 100 there is offset 114 in the
    // output.
    constexpr long long kFileHeaderBytes = 14;
    JsonObject profile;
    return profile.Number("offset", kFileHeaderBytes + layout.profileOffset)
        .Number("bytes", layout.profileBytes)
        .Json();
}

std::string ResolutionJson(const FileInfo& info) {
    const auto resolution = Resolution(info);
    if (!resolution) return "null";
    JsonObject object;
    return object.Number("xPixelsPerMetre", resolution->first).Number("yPixelsPerMetre", resolution->second).Json();
}

void AddLayout(JsonObject& object, const FileInfo& info) {
    const corvane::ExactLayout& layout = info.layout;
    // With an info header size of 0, no layout member is written at all.
    if (layout.infoHeaderSize == 0) return;
    object.Number("headerBytes", layout.infoHeaderSize).Text("header", HeaderKind(layout));
    object.Number("width", layout.width).Number("height", layout.height).Boolean("topDown", layout.TopDown());
    object.Raw("resolution", ResolutionJson(info));
    object.Number("bitsPerPixel", layout.bitDepth).Number("compression", layout.compression);
    object.Text("compressionName", CompressionName(layout.compression));
    object.Raw("masks", Masks(info)).Raw("colourTable", ColourTable(layout));
    const auto used = ColoursUsed(info);
    object.Raw("coloursUsed", used ? std::to_string(*used) : "null");
    // Run-length pixels have no fixed row size, so rowBytes is left out for them.
    if (!layout.RunLength()) object.Number("rowBytes", static_cast<long long>(layout.rowBytes));
    object.Number("pixelOffset", layout.pixelOffset);
    // A stream's pixels are never read, so its run-length pixel byte count and every stream's
    // missing rows are given as null.
    object.Raw("pixelBytes", info.headsOnly && layout.RunLength() ? "null" : std::to_string(layout.pixelBytes));
    object.Raw("missingRows", info.headsOnly ? "null" : std::to_string(layout.missingRows));
    object.Raw("colourProfile", Profile(layout));
}

}  // namespace

std::string InfoJson(const FileInfo& info, const InfoSettings& settings) {
    JsonObject object;
    object.Members(JsonNameMembers("file", info.path));
    const Verdict verdict = JudgeFile(info, settings);
    // A failed file gets only its name and the verdict text as "error", with no header members.
    if (info.failure) return object.Text("error", verdict.text).Json() + "\n";
    object.Raw("fileHeader", FileHeader(info.check.fileHeader).Json());
    AddLayout(object, info);
    object.Boolean("flip", info.layout.Flippable()).Text("flipRefusal", info.layout.refusal);
    // Both flips are reported side by side: "flip" from the exact layout, "resave" from the file
    // check, each with its refusal text.
    object.Boolean("resave", info.check.Accepted()).Text("resaveRefusal", info.check.reason);
    return object.Boolean("flips", verdict.flips).Text("verdict", verdict.text).Json() + "\n";
}
