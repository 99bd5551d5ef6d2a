/*
 * Encodes and takes apart the percent-encoded text of web addresses, and turns HTTP status codes
 * into names. An address goes through QueryOf for its query and then through QueryValue, which
 * splits at "&" and "=" before it decodes, so an escaped separator inside a value stays part of
 * that value. The functions share no changing state. QueryOf returns a view into its argument, so
 * the address has to outlive the result.
 */
#include "sync/WebText.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <utility>

namespace halvorn::app {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Escapes that are cut off or not hexadecimal are copied as they stand: "%4" and "%zz" come out
// unchanged, while "%41" gives 4 * 16 + 1 = 65, the letter "A". The resulting bytes are not
// checked for being valid UTF-8.
std::string DecodeForm(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

constexpr std::array<std::pair<long, std::string_view>, 40> StatusNames{{
    {100, "Continue"}, {101, "SwitchingProtocols"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
    {203, "NonAuthoritativeInformation"}, {204, "NoContent"}, {205, "ResetContent"}, {206, "PartialContent"},
    {300, "MultipleChoices"}, {301, "MovedPermanently"}, {302, "Found"}, {303, "SeeOther"}, {304, "NotModified"},
    {307, "TemporaryRedirect"}, {308, "PermanentRedirect"}, {400, "BadRequest"}, {401, "Unauthorized"},
    {402, "PaymentRequired"}, {403, "Forbidden"}, {404, "NotFound"}, {405, "MethodNotAllowed"},
    {406, "NotAcceptable"}, {408, "RequestTimeout"}, {409, "Conflict"}, {410, "Gone"}, {411, "LengthRequired"},
    {412, "PreconditionFailed"}, {413, "RequestEntityTooLarge"}, {415, "UnsupportedMediaType"},
    {422, "UnprocessableEntity"}, {423, "Locked"}, {428, "PreconditionRequired"}, {429, "TooManyRequests"},
    {500, "InternalServerError"}, {501, "NotImplemented"}, {502, "BadGateway"}, {503, "ServiceUnavailable"},
    {504, "GatewayTimeout"}, {505, "HttpVersionNotSupported"},
}};

} // namespace

std::string EscapeUriData(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // isalnum needs a value in the range of unsigned char; a negative char would be undefined
        // behaviour.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += fmt::format("%{:02X}", byte);
        }
    }
    return out;
}

std::optional<std::string> QueryValue(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const std::size_t equals = pair.find('=');
        // Without "=", equals is npos and the whole pair is the key. So "a&b=2" asked for "a"
        // gives an empty string, not nullopt.
        if (DecodeForm(pair.substr(0, equals)) == key) {
            return equals == std::string_view::npos ? std::string() : DecodeForm(pair.substr(equals + 1));
        }
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    }
    return std::nullopt;
}

std::string_view QueryOf(std::string_view address) {
    const std::size_t question = address.find('?');
    if (question == std::string_view::npos) {
        return {};
    }
    std::string_view query = address.substr(question + 1);
    // Without "#", find returns npos and substr keeps the rest.
    return query.substr(0, query.find('#'));
}

bool IsAbsoluteAddress(std::string_view text) {
    const std::size_t colon = text.find(':');
    // Rejects a text without ":", one that starts with it and one that ends at it, so "x:" fails
    // and "x:y" passes.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size() ||
        std::isalpha(static_cast<unsigned char>(text.front())) == 0) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7F') {
            return false;
        }
    }
    return true;
}

std::string HttpStatusName(long status) {
    for (const auto& [code, name] : StatusNames) {
        if (code == status) {
            return std::string(name);
        }
    }
    // 418 is not in the table, so it comes back as "418".
    return fmt::format("{}", status);
}

std::string WithoutTrailingSlashes(std::string_view address) {
    // "a//" becomes "a", and a text of slashes alone becomes empty.
    while (!address.empty() && address.back() == '/') {
        address.remove_suffix(1);
    }
    return std::string(address);
}

} // namespace halvorn::app
