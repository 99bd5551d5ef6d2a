#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace halvorn {

// The layout of the star database file ("VDDB"), shared by its reader and its writer. All numbers are
// little-endian and nothing is aligned; offsets count bytes from the start of the file.
namespace StarDatabaseFormat {

constexpr std::array<char, 4> Magic = {'V', 'D', 'D', 'B'};
constexpr int WideVersion = 1;    // 24-byte patterns, 8-byte slots
constexpr int CompactVersion = 2; // 20-byte patterns with 24-bit star numbers, 6-byte slots

constexpr std::int64_t HeaderBytes = 448;
constexpr std::int64_t VersionOffset = 4;
constexpr std::int64_t BandCountOffset = 8;
constexpr std::int64_t StarCountOffset = 20;
constexpr std::int64_t PatternCountOffset = 24;
constexpr std::int64_t SlotCountOffset = 28;
constexpr std::int64_t EpochOffset = 32;
constexpr std::int64_t ChecksumOffset = 40;
constexpr std::int64_t BandTableOffset = 48;
constexpr std::int64_t BandRecordBytes = 40;
constexpr int MaxBands = 8;
constexpr std::int64_t SectionTableOffset = 368;
constexpr std::int64_t SectionEntryBytes = 16;
constexpr int MaxDepth = 29;

// The field sizes a band may serve and the pattern edges it may hold: from one arcsecond to the whole sky's
// largest angle. Anything else in a file (NaN, an infinity, zero, a negative or vanishing number) is damage.
constexpr double MinFovDeg = 1.0 / 3600.0;
constexpr double MaxFovDeg = 180.0;
constexpr double MinEdgeRad = MinFovDeg * 0.017453292519943295; // one arcsecond
constexpr double MaxEdgeRad = 3.141592653589793;                // pi

// The sections in file order, each listed in the section table by offset and length.
enum class Section { Stars = 0, StarLists = 1, CellOffsets = 2, Patterns = 3, Slots = 4 };
constexpr int SectionCount = 5;

constexpr std::int64_t StarRecordBytes = 16;
constexpr std::int64_t ListEntryBytes = 4;
constexpr std::int64_t WidePatternBytes = 24;
constexpr std::int64_t CompactPatternBytes = 20;
constexpr std::int64_t WideSlotBytes = 8;
constexpr std::int64_t CompactSlotBytes = 6;

constexpr std::uint32_t EmptySlot = 0xFFFFFFFFu;
constexpr std::uint32_t MaxCompactStar = 0xFFFFFFu; // star numbers of compact patterns have 24 bits

constexpr std::uint64_t ChecksumBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t ChecksumPrime = 0x100000001b3ull;

// The number of cells at a HEALPix order, 12 x 4^depth.
constexpr std::int64_t CellCount(int depth) {
    return std::int64_t{12} << (2 * depth);
}

// 64-bit FNV-1a of bytes, continued from `hash` so that a file can be summed in chunks.
constexpr std::uint64_t Checksum(std::span<const std::byte> bytes, std::uint64_t hash = ChecksumBasis) {
    for (const std::byte b : bytes) {
        hash = (hash ^ static_cast<std::uint64_t>(b)) * ChecksumPrime;
    }
    return hash;
}

// Reads a little-endian integer or IEEE 754 number at p, whatever the host's byte order and p's alignment.
template <std::integral T> T Read(const std::byte* p) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value |= std::to_integer<std::uint64_t>(p[i]) << (8 * i);
    }
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(value));
}
template <std::floating_point T> T Read(const std::byte* p) {
    if constexpr (sizeof(T) == 4) {
        return std::bit_cast<T>(Read<std::uint32_t>(p));
    } else {
        return std::bit_cast<T>(Read<std::uint64_t>(p));
    }
}

// Writes a value at p in the file's byte order.
template <std::integral T> void Write(std::byte* p, T value) {
    const auto bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        p[i] = static_cast<std::byte>((bits >> (8 * i)) & 0xFFu);
    }
}
template <std::floating_point T> void Write(std::byte* p, T value) {
    if constexpr (sizeof(T) == 4) {
        Write(p, std::bit_cast<std::uint32_t>(value));
    } else {
        Write(p, std::bit_cast<std::uint64_t>(value));
    }
}

} // namespace StarDatabaseFormat

} // namespace halvorn
