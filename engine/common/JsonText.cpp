#include "common/JsonText.h"

#include "common/EchoedText.h"
#include "common/InvariantNumber.h"
#include "common/JsonNumbers.h"
#include "common/ReaderErrors.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

namespace halvorn {

namespace {

using Json = nlohmann::ordered_json;

constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr char32_t LastBasicPlane = 0xFFFF;
constexpr char32_t HighSurrogates = 0xD800;
constexpr char32_t LowSurrogates = 0xDC00;
constexpr char32_t FirstSupplementary = 0x10000;
constexpr char32_t FirstControlAbove = 0x7F; // DEL and everything above it is escaped

// Characters escaped although printable, so that a stored text can be placed inside HTML or a script unchanged.
constexpr std::string_view EscapedPunctuation = "\"&'+<>`";

struct Decoded {
    char32_t CodePoint;
    size_t Length; // bytes taken from the text
};

// One UTF-8 sequence at `position`. Bytes that do not form a valid sequence (overlong forms, encoded surrogates
// and code points above U+10FFFF included) decode as U+FFFD, one for each longest start of a valid sequence, as
// the Unicode standard recommends for decoders.
Decoded DecodeUtf8(std::string_view text, size_t position) {
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    int continuations = 0;
    char32_t codePoint = 0;
    // The range allowed for the second byte; later bytes take any continuation byte.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        codePoint = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : low;   // no overlong forms
        high = lead == 0xED ? 0x9F : high; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        codePoint = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : low;   // no overlong forms
        high = lead == 0xF4 ? 0x8F : high; // nothing above U+10FFFF
    } else {
        return {ReplacementCharacter, 1};
    }
    size_t length = 1;
    for (int i = 0; i < continuations; ++i) {
        if (position + length >= text.size()) {
            return {ReplacementCharacter, length};
        }
        const auto next = static_cast<unsigned char>(text[position + length]);
        if (next < low || next > high) {
            return {ReplacementCharacter, length};
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
        ++length;
        low = 0x80;
        high = 0xBF;
    }
    return {codePoint, length};
}

void AppendUnitEscape(std::string& out, char32_t unit) {
    out += fmt::format("\\u{:04X}", static_cast<std::uint32_t>(unit));
}

void AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        AppendJsonString(out, JsonDouble(value).get_ref<const std::string&>());
    } else if (value == 0 && std::signbit(value)) {
        // "-0" would read back as the integer 0; the fraction keeps the sign of a negative zero.
        out += "-0.0";
    } else {
        out += FormatRoundTrip(value);
    }
}

void Append(std::string& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) {
                out += ',';
            }
            first = false;
            AppendJsonString(out, key);
            out += ':';
            Append(out, member);
        }
        out += '}';
        break;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            Append(out, element);
        }
        out += ']';
        break;
    }
    case Json::value_t::string:
        AppendJsonString(out, value.get_ref<const std::string&>());
        break;
    case Json::value_t::number_float:
        AppendNumber(out, value.get<double>());
        break;
    default:
        // null, true, false and integers: nlohmann's text is already exact and ASCII.
        out += value.dump();
        break;
    }
}

} // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (size_t position = 0; position < text.size();) {
        const auto [codePoint, length] = DecodeUtf8(text, position);
        position += length;
        switch (codePoint) {
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (codePoint > LastBasicPlane) {
                // Above the basic plane JSON takes the two UTF-16 code units.
                const char32_t offset = codePoint - FirstSupplementary;
                AppendUnitEscape(out, HighSurrogates + (offset >> 10));
                AppendUnitEscape(out, LowSurrogates + (offset & 0x3FF));
            } else if (codePoint < 0x20 || codePoint >= FirstControlAbove ||
                       EscapedPunctuation.find(static_cast<char>(codePoint)) != std::string_view::npos) {
                AppendUnitEscape(out, codePoint);
            } else {
                out += static_cast<char>(codePoint);
            }
            break;
        }
    }
    out += '"';
}

std::string WriteJsonText(const nlohmann::ordered_json& value) {
    std::string out;
    Append(out, value);
    return out;
}

nlohmann::ordered_json ParseJsonText(std::string_view text, std::string_view subject) {
    const auto refuseDeepNesting = [subject](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= MostJsonDepth) {
            throw InvalidDataException(
                fmt::format("{} is not valid JSON (it nests deeper than {} levels)", subject, MostJsonDepth));
        }
        return true;
    };
    try {
        return Json::parse(text, refuseDeepNesting);
    } catch (const Json::parse_error& error) {
        throw InvalidDataException(fmt::format("{} is not valid JSON (error at byte {})", subject, error.byte));
    } catch (const Json::out_of_range&) {
        throw InvalidDataException(fmt::format("{} is not valid JSON (a number is out of range)", subject));
    }
}

std::string EchoedJson(const nlohmann::ordered_json& value) {
    if (value.is_array()) {
        return "a list";
    }
    if (value.is_object()) {
        return "an object";
    }
    return EchoedText(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace halvorn
