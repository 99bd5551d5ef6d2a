/*
 * Carries the RAW decoder's result between two processes as a flat run of bytes. The writing side
 * builds the whole answer in a string and sends it in one go, starting with a common head; the
 * reading side pulls the same fields in the same order through a callback and checks them as they
 * arrive. No field carries a tag or name, so the order and width of the writes in WriteFrame must
 * match the reads in TakeInfo exactly. A refusal comes out of Read as an exception, a frame as its
 * return value.
 */
#include "pictures/raw/RawDecoderAnswer.h"

#include "common/EchoedText.h"
#include "common/ReaderErrors.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <unistd.h>

namespace halvorn {

namespace {

// An answer: the magic and format version, its kind, then for a refusal the message text, for a frame the metadata
// fields in RawFrameInfo's order. Texts are a 32-bit byte count and the bytes; an optional value is a byte 0 or 1
// and the value.
constexpr std::array<char, 8> Magic{'H', 'V', 'R', 'A', 'W', 'D', 'E', 'C'};
// Must change with any change to the fields or their order, since a reader could not otherwise
// tell a shifted layout from a valid one.
constexpr std::uint32_t FormatVersion = 1;

// Camera names are 64-byte fields in the decoder; a message is a sentence. Anything longer is not our decoder.
constexpr std::uint32_t LongestName = 256;
constexpr std::uint32_t LongestMessage = 4096;
// A message is echoed as the decoder wrote it, but never longer than a status line can show.
constexpr std::size_t EchoedMessageCharacters = 600;
constexpr std::size_t PatternLetters = 4;
// The decoder's sizes are 16-bit and a kept side is at least 16 pixels and even (RawLayout::ChooseArea).
constexpr std::int32_t SmallestSide = 16;
// As sides must also be even, the largest one accepted is 65534.
constexpr std::int32_t LargestSide = std::numeric_limits<std::uint16_t>::max();
// Two sides can each be in range while their product is not: 65534 x 65534 is about 4.29 billion
// samples, twice this limit.
constexpr std::int64_t MostSamples = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void ThrowMalformed() {
    throw RawDecoderAnswer::NotDecoded("the decoder's answer is malformed");
}

// A write to a pipe may take only part of the bytes, so the loop goes on with the rest; a signal
// that interrupts it before anything is written just means another try.
void WriteAll(int descriptor, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "writing the RAW decoder's answer");
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

// Appends the value's own bytes, so the width of T is part of the format: callers must pass the
// exact type the reader takes.
template <typename T> void Put(std::string& out, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// "RGGB" becomes 8 bytes: the count 4 in four bytes, then the letters, with no terminating NUL.
void PutText(std::string& out, std::string_view text) {
    Put(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

template <typename T> void PutOptional(std::string& out, const std::optional<T>& value) {
    Put(out, static_cast<std::uint8_t>(value.has_value()));
    // The value is written even when absent, as zero, so an optional field has a fixed length and
    // the fields after it do not move.
    Put(out, value.value_or(T{}));
}

// The head is 16 bytes: 8 of magic, 4 of version and 4 of kind.
std::string Head(RawDecoderAnswer::Kind kind) {
    std::string head(Magic.begin(), Magic.end());
    Put(head, FormatVersion);
    Put(head, kind);
    return head;
}

std::span<const std::byte> Bytes(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

// Relies on the source to fill the whole span or throw; a source that returned early would leave
// `value` uninitialised.
template <typename T> T Take(const RawDecoderAnswer::Source& read) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    read(std::as_writable_bytes(std::span(&value, 1)));
    return value;
}

std::string TakeText(const RawDecoderAnswer::Source& read, std::uint32_t longest) {
    const auto size = Take<std::uint32_t>(read);
    // Checked before the string is allocated, so a bogus count of billions costs no memory.
    if (size > longest) {
        ThrowMalformed();
    }
    std::string text(size, '\0');
    read(std::as_writable_bytes(std::span(text.data(), text.size())));
    return text;
}

bool TakeFlag(const RawDecoderAnswer::Source& read) {
    const auto flag = Take<std::uint8_t>(read);
    // Any byte but 0 or 1 shows that the stream is out of step or damaged.
    if (flag > 1) {
        ThrowMalformed();
    }
    return flag == 1;
}

template <typename T> std::optional<T> TakeOptional(const RawDecoderAnswer::Source& read) {
    const bool present = TakeFlag(read);
    // Read even when the flag is 0, because PutOptional writes it then too; skipping it would
    // shift the fields that follow.
    const auto value = Take<T>(read);
    return present ? std::optional<T>(value) : std::nullopt;
}

// The lower bound also refuses zero and negative sides, so later casts to unsigned sizes keep
// their value.
bool IsSide(std::int32_t side) {
    return side >= SmallestSide && side <= LargestSide && side % 2 == 0;
}

RawFrameInfo TakeInfo(const RawDecoderAnswer::Source& read) {
    RawFrameInfo info;
    // The names went through EchoedText in the decoder already; they are cleaned again because the answer is input.
    info.Make = EchoedText(TakeText(read, LongestName), LongestName);
    info.Model = EchoedText(TakeText(read, LongestName), LongestName);
    // Limited to four bytes here; a shorter text passes this read and is refused by the size check
    // below.
    info.Pattern = TakeText(read, PatternLetters);
    info.Width = Take<std::int32_t>(read);
    info.Height = Take<std::int32_t>(read);
    info.ShutterSec = Take<float>(read);
    info.IsoSpeed = Take<float>(read);
    info.FocalLengthMm = Take<float>(read);
    info.Timestamp = Take<std::int64_t>(read);
    info.CameraTemperatureC = Take<float>(read);
    info.SensorTemperatureC = Take<float>(read);
    info.BlackLevel = TakeOptional<double>(read);
    info.WhiteLevel = TakeOptional<unsigned>(read);
    const bool letters =
        info.Pattern.size() == PatternLetters && std::all_of(info.Pattern.begin(), info.Pattern.end(), [](char letter) {
            return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
        });
    // Widened to 64 bits before multiplying, as the product of two valid sides can overflow 32.
    // For example, 46340 x 46340 = 2147395600 still passes, but 46342 x 46342 = 2147580964 does
    // not.
    if (!letters || !IsSide(info.Width) || !IsSide(info.Height) ||
        std::int64_t{info.Width} * info.Height > MostSamples) {
        ThrowMalformed();
    }
    return info;
}

} // namespace

void RawDecoderAnswer::WriteFrame(int descriptor, const RawFrameInfo& info) {
    std::string answer = Head(Kind::Frame);
    PutText(answer, info.Make);
    PutText(answer, info.Model);
    PutText(answer, info.Pattern);
    // Braces make the compiler reject a narrowing conversion, so the field cannot silently lose
    // bits if its type grows.
    Put(answer, std::int32_t{info.Width});
    Put(answer, std::int32_t{info.Height});
    Put(answer, info.ShutterSec);
    Put(answer, info.IsoSpeed);
    Put(answer, info.FocalLengthMm);
    Put(answer, info.Timestamp);
    Put(answer, info.CameraTemperatureC);
    Put(answer, info.SensorTemperatureC);
    PutOptional(answer, info.BlackLevel);
    PutOptional(answer, info.WhiteLevel);
    WriteAll(descriptor, Bytes(answer));
}

void RawDecoderAnswer::WriteRefusal(int descriptor, Kind kind, std::string_view message) {
    std::string answer = Head(kind);
    // Cut to the limit TakeText enforces; a longer message would otherwise be refused as malformed
    // and its reason lost.
    PutText(answer, message.substr(0, LongestMessage));
    WriteAll(descriptor, Bytes(answer));
}

InvalidDataException RawDecoderAnswer::NotDecoded(std::string_view cause) {
    return InvalidDataException("The RAW file could not be decoded: " + std::string(cause) + ".");
}

RawFrameInfo RawDecoderAnswer::Read(const Source& read, bool pixels) {
    std::array<char, Magic.size()> magic{};
    read(std::as_writable_bytes(std::span(magic)));
    // The magic is compared first, so the version is not read from a stream that is something
    // else.
    if (magic != Magic || Take<std::uint32_t>(read) != FormatVersion) {
        ThrowMalformed();
    }
    // Kind has a fixed underlying type, so it can hold any 32-bit number read here; one that
    // matches no enumerator, such as 7, ends as malformed below.
    const auto kind = Take<Kind>(read);
    if (kind == Kind::InvalidData || kind == Kind::NotSupported) {
        const auto message = EchoedText(TakeText(read, LongestMessage), EchoedMessageCharacters);
        if (kind == Kind::InvalidData) {
            throw InvalidDataException(message);
        }
        throw NotSupportedException(message);
    }
    if (kind != Kind::Frame) {
        ThrowMalformed();
    }
    auto info = TakeInfo(read);
    const bool levels = info.BlackLevel.has_value() && info.WhiteLevel.has_value();
    const bool noLevels = !info.BlackLevel && !info.WhiteLevel;
    // Both levels must be present with `pixels` and both absent without it. An answer with just
    // one of them fails in either mode, so callers may use the levels of a decoded mosaic without
    // testing them.
    if (pixels ? !levels : !noLevels) {
        ThrowMalformed();
    }
    return info;
}

} // namespace halvorn
