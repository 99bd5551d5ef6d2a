/*
 * Parses the XML header and fills an XisfImageInfo that the block reader and sample conversion
 * then work from. Read has ParseHeaderXml check the fixed preamble and load the document, takes
 * the first Image element under the root, and copies its attributes into the fields. The
 * FITS-style header is built in layers, each later insert_or_assign overwriting the earlier ones,
 * so the order of those calls decides which source wins. Cards that describe the data are written
 * last, from the geometry and sample format already validated. A missing or malformed essential
 * ends in an exception, while optional parts that are absent leave the field's default.
 */
#include "pictures/XisfImageInfo.h"

#include "common/EchoedText.h"
#include "common/InvariantNumber.h"
#include "common/ReaderErrors.h"
#include "common/Utf8.h"
#include "pictures/ReadOnlyFile.h"
#include "pictures/SampleWhiteLevel.h"
#include "pictures/XisfText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <fmt/format.h>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace halvorn {

namespace {

constexpr std::string_view Signature = "XISF0100";
// The signature fills bytes 0 to 7 and the header length bytes 8 to 11; the XML starts right after
// these 16 bytes.
constexpr std::int64_t PreambleBytes = 16;

struct SampleFormatBytes {
    std::string_view Name;
    int Bytes;
};

// Names are matched exactly, case included. Every size here lies between 1 and 8, which the
// white-level shift in Read relies on.
constexpr std::array<SampleFormatBytes, 6> SampleFormats{{
    {"UInt8", 1},
    {"UInt16", 2},
    {"UInt32", 4},
    {"UInt64", 8},
    {"Float32", 4},
    {"Float64", 8},
}};

struct PropertyKeyword {
    std::string_view PropertyId;
    std::string_view Keyword;
};

// XISF properties that carry what FITS cards of capture programs carry. Values are copied as text: units are the
// same in both (seconds, degrees Celsius, millimetres, micrometres).
constexpr std::array<PropertyKeyword, 11> PropertyKeywords{{
    {"Observation:Time:Start", "DATE-OBS"},
    {"Observation:Object:Name", "OBJECT"},
    {"Instrument:ExposureTime", "EXPTIME"},
    {"Instrument:Filter:Name", "FILTER"},
    {"Instrument:Camera:Name", "INSTRUME"},
    {"Instrument:Camera:Gain", "GAIN"},
    {"Instrument:Camera:XBinning", "XBINNING"},
    {"Instrument:Sensor:Temperature", "CCD-TEMP"},
    {"Instrument:Telescope:Name", "TELESCOP"},
    {"Instrument:Telescope:FocalLength", "FOCALLEN"},
    {"Instrument:Sensor:XPixelSize", "XPIXSZ"},
}};

// Element names are compared without their namespace prefix: writers may bind the XISF namespace to a prefix.
std::string_view LocalName(const pugi::xml_node& node) {
    // For example "xisf:Image" gives "Image". The view points into the node's own name, so it must
    // not outlive the document.
    const std::string_view name = node.name();
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Looks at direct children only and returns the first match in document order. Without a match the
// node is null and tests false, which callers use as their check.
pugi::xml_node FirstChild(const pugi::xml_node& parent, std::string_view localName) {
    for (const auto child : parent.children()) {
        if (child.type() == pugi::node_element && LocalName(child) == localName) {
            return child;
        }
    }
    return {};
}

// An absent attribute gives nullopt and an empty one an empty string, so callers can tell "not
// given" from "given but blank".
std::optional<std::string> Attribute(const pugi::xml_node& node, const char* name) {
    const auto attribute = node.attribute(name);
    if (!attribute) {
        return std::nullopt;
    }
    return std::string(attribute.value());
}

// The text directly inside an element, its child elements left out: where inline data sits beside the image's
// other child elements.
std::string DirectText(const pugi::xml_node& node) {
    std::string text;
    for (const auto child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
    return text;
}

// All text inside an element and its descendants, in document order.
std::string AllText(const pugi::xml_node& node) {
    std::string text;
    for (const auto child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        } else if (child.type() == pugi::node_element) {
            text += AllText(child);
        }
    }
    return text;
}

// Accepts only values of 1 or more. The reader computes the last sample from the pixel count minus
// one, which would wrap around for an image without pixels. The whole geometry text is passed in
// only for the message.
int ParseDimension(const std::string& part, std::string_view geometry) {
    const auto value = ParseInvariantInt(part);
    if (!value || *value <= 0) {
        throw InvalidDataException(fmt::format("Invalid XISF image geometry {}", EchoedText(geometry)));
    }
    return *value;
}

int SampleBytesOf(const std::string& sampleFormat) {
    for (const auto& format : SampleFormats) {
        if (format.Name == sampleFormat) {
            return format.Bytes;
        }
    }
    throw NotSupportedException("XISF sample format " + EchoedText(sampleFormat));
}

// Numbers of the bounds attribute may carry group separators ("1,000"), which the invariant form drops.
double ParseBound(const std::string& part, std::string_view bounds) {
    std::string digits;
    for (const char c : part) {
        if (c != ',') {
            digits += c;
        }
    }
    const auto value = ParseInvariantDouble(digits);
    if (!value) {
        throw InvalidDataException(fmt::format("Invalid XISF image bounds {}", EchoedText(bounds)));
    }
    return *value;
}

pugi::xml_document ParseHeaderXml(const ReadOnlyFile& file) {
    std::array<std::byte, PreambleBytes> preamble{};
    if (file.ReadAt(0, preamble) < preamble.size()) {
        throw InvalidDataException("Truncated XISF header");
    }
    if (std::memcmp(preamble.data(), Signature.data(), Signature.size()) != 0) {
        throw InvalidDataException("Not an XISF 1.0 file");
    }
    // The length is stored little-endian, so the loop starts at the highest byte: 10 27 00 00 in
    // hexadecimal becomes 0x2710, or 10000. The shift is done unsigned to keep it well defined
    // when the top bit gets set; such a length comes out negative and is rejected below.
    std::int32_t headerBytes = 0;
    for (int i = 3; i >= 0; --i) {
        headerBytes = static_cast<std::int32_t>((static_cast<std::uint32_t>(headerBytes) << 8) |
                                                std::to_integer<std::uint32_t>(preamble[8 + i]));
    }
    if (headerBytes < 0) {
        throw InvalidDataException(fmt::format("Invalid XISF header length {}", headerBytes));
    }
    // Checked before the buffer is allocated, so a declared length cannot claim more memory than
    // the file has bytes.
    if (static_cast<std::int64_t>(headerBytes) > file.Size() - PreambleBytes) {
        throw InvalidDataException("Truncated XISF header");
    }
    std::string text(static_cast<std::size_t>(headerBytes), '\0');
    if (file.ReadAt(PreambleBytes, std::as_writable_bytes(std::span(text))) < text.size()) {
        throw InvalidDataException("Truncated XISF header");
    }
    text = ValidUtf8(text);
    // Zero bytes that pad the end of the header are cut off before parsing. A header of nothing
    // but zeros becomes empty text and is then reported as having no root element.
    const auto end = text.find_last_not_of('\0');
    text.resize(end == std::string::npos ? 0 : end + 1);

    // The default parse options expand only XML's own entities and character references and skip any document
    // type declaration: no DTD is processed and no external entity is ever fetched.
    pugi::xml_document document;
    // load_buffer parses its own copy of the text, so the returned document stays valid after the
    // local string is gone.
    const auto parsed = document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    // This status also makes the result test false, so it has to be checked before the general
    // failure to get its own message.
    if (parsed.status == pugi::status_no_document_element) {
        throw InvalidDataException("XISF header without a root element");
    }
    if (!parsed) {
        throw InvalidDataException(
            fmt::format("Malformed XISF header: {} at byte {}", parsed.description(), parsed.offset));
    }
    return document;
}

// Called once for the image and once for the root. Only direct Property children with an id in the
// table count; a repeated property replaces the earlier value, but an empty one leaves it in
// place.
void ReadProperties(const pugi::xml_node& parent, FitsHeader& header) {
    for (const auto child : parent.children()) {
        if (child.type() != pugi::node_element || LocalName(child) != "Property") {
            continue;
        }
        const auto id = child.attribute("id");
        if (!id) {
            continue;
        }
        for (const auto& entry : PropertyKeywords) {
            if (entry.PropertyId != id.value()) {
                continue;
            }
            // A value attribute takes precedence over the element's text even when it is empty, in
            // which case the property is skipped.
            const auto value =
                child.attribute("value") ? std::string(child.attribute("value").value()) : AllText(child);
            if (!value.empty()) {
                header.insert_or_assign(std::string(entry.Keyword), XisfText::Trim(value));
            }
        }
    }
}

void ReadFitsKeywords(const pugi::xml_node& image, FitsHeader& header) {
    for (const auto child : image.children()) {
        if (child.type() != pugi::node_element || LocalName(child) != "FITSKeyword") {
            continue;
        }
        const auto name = XisfText::Trim(child.attribute("name").value());
        // COMMENT and HISTORY cards may occur many times in a FITS header, while this map keeps
        // one value per key. An absent name attribute reads as empty text and is skipped here too.
        if (name.empty() || name == "COMMENT" || name == "HISTORY") {
            continue;
        }
        header.insert_or_assign(name, XisfImageInfo::Unquote(child.attribute("value").value()));
    }
}

} // namespace

std::string XisfImageInfo::ToString() const {
    return fmt::format("XisfImageInfo {{ SampleFormat = {}, Width = {}, Height = {}, Channels = {}, Location = {} }}",
                       SampleFormat, Width, Height, Channels, Location);
}

XisfImageInfo XisfImageInfo::Read(const ReadOnlyFile& file) {
    const auto document = ParseHeaderXml(file);
    const auto root = document.document_element();
    const auto image = FirstChild(root, "Image");
    if (!image) {
        throw InvalidDataException("XISF file without an image");
    }

    XisfImageInfo info;
    const auto geometry = Attribute(image, "geometry");
    if (!geometry) {
        throw InvalidDataException("XISF image without a geometry");
    }
    // A geometry of "4000:3000:3" is width, height and channels. The last part is the channel
    // count, so the message below subtracts one: "100:100:20:1" is reported as 3 dimensions.
    const auto dimensions = XisfText::Split(*geometry, ':');
    if (dimensions.size() != 3) {
        throw NotSupportedException(fmt::format("XISF image of {} dimensions", dimensions.size() - 1));
    }
    info.Width = ParseDimension(dimensions[0], *geometry);
    info.Height = ParseDimension(dimensions[1], *geometry);
    info.Channels = ParseDimension(dimensions[2], *geometry);

    // A missing sampleFormat becomes empty text, which matches no table entry and so fails as
    // unsupported.
    info.SampleFormat = Attribute(image, "sampleFormat").value_or("");
    info.SampleBytes = SampleBytesOf(info.SampleFormat);
    // Comparing an empty optional with text gives false, so without these attributes the samples
    // count as little-endian and planar.
    info.BigEndian = Attribute(image, "byteOrder") == "big";
    info.NormalStorage = Attribute(image, "pixelStorage") == "Normal";
    const auto location = Attribute(image, "location");
    if (!location) {
        throw InvalidDataException("XISF image without a location");
    }
    info.Location = *location;
    info.Compression = Attribute(image, "compression");
    info.Subblocks = Attribute(image, "subblocks");

    // Only the prefix is tested because the encoding follows it, as in "inline:base64". Text
    // inside child elements such as properties must stay out of the data, hence DirectText.
    if (info.Location.starts_with("inline")) {
        info.InlineData = DirectText(image);
    } else if (info.Location == "embedded") {
        // An embedded block describes its own encoding and compression on its Data element; the image's own
        // attributes, where a writer put them there, still count when the Data element names none.
        if (const auto data = FirstChild(image, "Data")) {
            info.InlineData = AllText(data);
            info.InlineEncoding = Attribute(data, "encoding");
            if (const auto compression = Attribute(data, "compression")) {
                info.Compression = compression;
            }
            if (const auto subblocks = Attribute(data, "subblocks")) {
                info.Subblocks = subblocks;
            }
        }
    }

    // Bounds that are absent or do not have exactly two parts keep the defaults of 0 and 1.
    if (const auto bounds = Attribute(image, "bounds")) {
        const auto parts = XisfText::Split(*bounds, ':');
        if (parts.size() == 2) {
            info.BoundsLow = ParseBound(parts[0], *bounds);
            info.BoundsHigh = ParseBound(parts[1], *bounds);
        }
    }

    // Root-level properties come last, so that they win over the image's own; FITS keywords win over both.
    ReadProperties(image, info.Header);
    ReadProperties(root, info.Header);
    ReadFitsKeywords(image, info.Header);

    // The filter element is only a fallback: a BAYERPAT card from the FITS keywords stays as it
    // is. Only four-character patterns such as "RGGB", one letter per cell of a 2x2 tile, are
    // taken.
    if (const auto filter = FirstChild(image, "ColorFilterArray"); filter && !info.Header.contains("BAYERPAT")) {
        const std::string pattern = filter.attribute("pattern").value();
        if (pattern.size() == 4) {
            info.Header.insert_or_assign("BAYERPAT", pattern);
        }
    }

    // The cards that describe the data follow the data as it is delivered: decoded samples, so no FITS scaling.
    info.Header.insert_or_assign("NAXIS", std::to_string(info.Channels == 1 ? 2 : 3));
    info.Header.insert_or_assign("NAXIS1", std::to_string(info.Width));
    info.Header.insert_or_assign("NAXIS2", std::to_string(info.Height));
    if (info.Channels > 1) {
        info.Header.insert_or_assign("NAXIS3", std::to_string(info.Channels));
    } else {
        // A FITS keyword of the file may have brought in NAXIS3, which would contradict the two
        // axes stated above.
        info.Header.erase("NAXIS3");
    }
    info.Header.insert_or_assign("BITPIX", info.SampleFormat == "Float32"   ? "-32"
                                           : info.SampleFormat == "Float64" ? "-64"
                                                                            : std::to_string(info.SampleBytes * 8));
    info.Header.erase("BZERO");
    info.Header.erase("BSCALE");
    // Unsigned integers are delivered as they are stored, which BITPIX alone would read as signed.
    if (info.SampleFormat.starts_with("UInt")) {
        // The largest value of the format: for UInt16 the shift is 64 - 16 = 48, leaving 65535;
        // for UInt8 it is 56, leaving 255. For UInt64 the shift is 0, and it can never reach 64,
        // which would be undefined.
        info.Header.insert_or_assign(SampleWhiteLevel::Keyword,
                                     std::to_string(std::numeric_limits<std::uint64_t>::max() >> (64 - info.SampleBytes * 8)));
    } else {
        info.Header.erase(SampleWhiteLevel::Keyword);
    }
    // Has to come after the keywords and the filter fallback, since either may supply the card.
    // The reader halves width and height for such an image.
    info.IsBayer = info.Channels == 1 && (info.Header.contains("BAYERPAT") || info.Header.contains("COLORTYP"));
    return info;
}

std::string XisfImageInfo::Unquote(std::string_view text) {
    const auto trimmed = XisfText::Trim(text);
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (trimmed.size() < 2 || trimmed.front() != '\'' || trimmed.back() != '\'') {
        return trimmed;
    }
    std::string inner;
    const std::string_view quoted(trimmed.data() + 1, trimmed.size() - 2);
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        inner += quoted[i];
        // The first quote of a pair has been copied already, so the second is skipped: 'Cat''s Eye
        // ' gives Cat's Eye. The final trim removes blanks that stood inside the quotes, where
        // FITS pads its strings.
        if (quoted[i] == '\'' && i + 1 < quoted.size() && quoted[i + 1] == '\'') {
            ++i;
        }
    }
    return XisfText::Trim(inner);
}

} // namespace halvorn
