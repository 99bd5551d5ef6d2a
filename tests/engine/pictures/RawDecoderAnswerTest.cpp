/*
 * Checks the binary answer by which a decoder hands its reader a frame or a refusal. Written
 * captures what WriteFrame or WriteRefusal puts on a descriptor, and ReadAnswer feeds those bytes
 * to Read through a callback, so no second process is needed. Sound answers must survive the round
 * trip, and refusals must come out as the matching exception. The broken answers, mostly sound
 * ones with a single change, must all fail with the same malformed message.
 */
#include "pictures/raw/RawDecoderAnswer.h"

#include "common/ReaderErrors.h"

#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace halvorn {

// Has to stand in the namespace of RawFrameInfo, outside the unnamed one, for GoogleTest to find
// it by argument-dependent lookup and print the fields when a comparison fails.
inline void PrintTo(const RawFrameInfo& value, std::ostream* out) {
    *out << value.ToString();
}

namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr const char* Malformed = "The RAW file could not be decoded: the decoder's answer is malformed.";

// What a writer put on a descriptor, as the bytes the reader would receive.
std::string Written(const std::function<void(int)>& write) {
    // A file in memory takes an answer of any length before anyone reads it, where a pipe would
    // block the writer once full.
    const int descriptor = memfd_create("answer", MFD_CLOEXEC);
    if (descriptor < 0) {
        throw std::runtime_error("memfd_create failed");
    }
    write(descriptor);
    // Seeking to the end yields the number of bytes written; pread then starts at 0 whatever the
    // file position is.
    std::string bytes(static_cast<std::size_t>(lseek(descriptor, 0, SEEK_END)), '\0');
    const auto got = pread(descriptor, bytes.data(), bytes.size(), 0);
    close(descriptor);
    if (got != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("pread failed");
    }
    return bytes;
}

std::string WrittenFrame(const RawFrameInfo& info) {
    return Written([&](int descriptor) { RawDecoderAnswer::WriteFrame(descriptor, info); });
}

// Reads an answer from bytes; running past their end fails as a pipe that closed would.
RawFrameInfo ReadAnswer(const std::string& bytes, bool pixels) {
    std::size_t at = 0;
    return RawDecoderAnswer::Read(
        [&](std::span<std::byte> into) {
            // Compares by subtraction, which cannot wrap because `at` never passes the size. The
            // exception type differs from InvalidDataException on purpose of the broken cases: a
            // Read that asks for more bytes than exist, instead of refusing the answer, fails
            // those tests.
            if (bytes.size() - at < into.size()) {
                throw std::out_of_range("the answer ended");
            }
            std::memcpy(into.data(), bytes.data() + at, into.size());
            at += into.size();
        },
        pixels);
}

// A frame's metadata; with `pixels` it carries the levels only a decoded mosaic gives.
RawFrameInfo Frame(int width, int height, bool pixels) {
    return {.Make = "Canon",
            .Model = "EOS 6D",
            .Width = width,
            .Height = height,
            .Pattern = "RGGB",
            .ShutterSec = 0.004f,
            .IsoSpeed = 1600,
            .FocalLengthMm = 135,
            .Timestamp = 1709678467,
            .CameraTemperatureC = 21.5f,
            .SensorTemperatureC = -1000,
            .BlackLevel = pixels ? std::optional(256.25) : std::nullopt,
            .WhiteLevel = pixels ? std::optional(16383u) : std::nullopt};
}

TEST(RawDecoderAnswer, CarriesTheFrameUnchanged) {
    // The flag passed to Read matches how the frame was made: levels are absent without pixels and
    // present with them.
    for (const bool pixels : {false, true}) {
        const auto sent = Frame(64, 48, pixels);
        EXPECT_EQ(ReadAnswer(WrittenFrame(sent), pixels), sent);
    }
}

TEST(RawDecoderAnswer, CarriesRefusalsAsTheirKindWithoutControlCharacters) {
    const auto refusal = [](RawDecoderAnswer::Kind kind, std::string_view message) {
        return Written([&](int descriptor) { RawDecoderAnswer::WriteRefusal(descriptor, kind, message); });
    };
    EXPECT_THAT([&] { ReadAnswer(refusal(RawDecoderAnswer::Kind::InvalidData, "a.cr2: no usable image area."), true); },
                ThrowsMessage<InvalidDataException>(StrEq("a.cr2: no usable image area.")));
    EXPECT_THAT(
        [&] {
            // The form feed and the escape character are dropped while the printable "[31m" stays,
            // so text taken from a file cannot colour or steer a terminal.
            ReadAnswer(refusal(RawDecoderAnswer::Kind::NotSupported, "Sky\fCam\x1b[31m: not a Bayer-mosaic RAW."),
                       false);
        },
        ThrowsMessage<NotSupportedException>(StrEq("SkyCam[31m: not a Bayer-mosaic RAW.")));
}

// An answer is input like any file: each case breaks one rule of its format, and none may be believed or make the
// reader allocate what it claims.
struct BrokenAnswer {
    const char* Name;
    // A function, so the bytes are made while the test runs and a failing memfd_create fails that
    // test instead of breaking static initialisation.
    std::function<std::string()> Bytes;
    // What the reader asks for, which may contradict how the frame was written, as in
    // LevelsWithoutMosaic.
    bool Pixels;
};

// A sound answer with the four bytes at `offset` replaced.
std::string Patched(std::string bytes, std::size_t offset, std::uint32_t value) {
    // Copies in the machine's byte order, and the offset needs no alignment. Nothing checks that
    // offset + 4 lies within the bytes.
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
}

constexpr std::size_t KindOffset = 12;                          // after the magic and the format version
constexpr std::size_t MakeOffset = 16;                          // the maker name's byte count
// Comes to 43, as a four-byte count precedes each text. It holds just for the texts in Frame: a
// longer maker name there would move the width and make the patches hit another field.
constexpr std::size_t WidthOffset = 16 + 4 + 5 + 4 + 6 + 4 + 4; // after "Canon", "EOS 6D" and "RGGB"

RawFrameInfo With(RawFrameInfo info, const std::function<void(RawFrameInfo&)>& change) {
    change(info);
    return info;
}

// Values are picked so that one rule is broken at a time. 0xFFFFFFF0 is -16 as a signed number,
// even and thus wrong by its sign; 8 is even but too small. 65534 x 65534 is 4,294,705,156
// samples, above 2,147,483,648, though each side is below the refused 65536. The garbage is 24
// bytes long, so there is enough to read before it is judged.
const BrokenAnswer BrokenAnswers[] = {
    {"NotTheDecoder", [] { return std::string("garbage\n0123456789abcdef"); }, true},
    {"OtherFormatVersion", [] { return Patched(WrittenFrame(Frame(16, 16, true)), 8, 2); }, true},
    {"UnknownKind", [] { return Patched(WrittenFrame(Frame(16, 16, true)), KindOffset, 9); }, true},
    {"HugeName", [] { return Patched(WrittenFrame(Frame(16, 16, true)), MakeOffset, 0x7FFFFFFF); }, true},
    {"OddWidth", [] { return Patched(WrittenFrame(Frame(16, 16, false)), WidthOffset, 17); }, false},
    {"TinyWidth", [] { return Patched(WrittenFrame(Frame(16, 16, false)), WidthOffset, 8); }, false},
    {"NegativeWidth", [] { return Patched(WrittenFrame(Frame(16, 16, false)), WidthOffset, 0xFFFFFFF0); }, false},
    {"WiderThanTheDecoderReads", [] { return WrittenFrame(Frame(65536, 16, false)); }, false},
    {"MoreThan2Pow31Samples", [] { return WrittenFrame(Frame(65534, 65534, true)); }, true},
    {"PatternNotFourLetters",
     [] { return WrittenFrame(With(Frame(16, 16, false), [](auto& info) { info.Pattern = "RGG"; })); }, false},
    {"PatternWithAControlCharacter",
     [] { return WrittenFrame(With(Frame(16, 16, false), [](auto& info) { info.Pattern = "RG\nB"; })); }, false},
    {"LevelsWithoutMosaic", [] { return WrittenFrame(Frame(16, 16, true)); }, false},
    {"MosaicWithoutLevels", [] { return WrittenFrame(Frame(16, 16, false)); }, true},
    {"MosaicWithoutWhiteLevel",
     [] { return WrittenFrame(With(Frame(16, 16, true), [](auto& info) { info.WhiteLevel.reset(); })); }, true},
    {"FlagNeitherZeroNorOne",
     [] {
         // This frame has no white level, yet its four value bytes are still written after the
         // presence byte. That keeps the distance from the end fixed, as long as the white level
         // remains the last field.
         auto bytes = WrittenFrame(Frame(16, 16, false));
         // The white level's presence byte: the last but its four-byte value.
         bytes[bytes.size() - 4 - 1] = 2;
         return bytes;
     },
     false},
};

class RawDecoderAnswerBroken : public ::testing::TestWithParam<BrokenAnswer> {};

TEST_P(RawDecoderAnswerBroken, FailsAsMalformed) {
    // Built outside the expectation, so an error while making the bytes is not mistaken for Read
    // refusing them.
    const auto bytes = GetParam().Bytes();
    EXPECT_THAT([&] { ReadAnswer(bytes, GetParam().Pixels); }, ThrowsMessage<InvalidDataException>(StrEq(Malformed)));
}

// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, RawDecoderAnswerBroken, ::testing::ValuesIn(BrokenAnswers),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn
