/*
 * Serialises finished star database tables into one binary file in a single forward pass, then
 * goes back to fill in the header. Write first checks the content against the format's limits, so
 * unusable content fails before a file is opened. It then hands the records to DatabaseFile, which
 * gathers their bytes in a buffer and at each flush adds them to the running checksum, the file
 * and the length. Section offsets, section lengths and the checksum are known only after the last
 * section, so the real header comes last. Its commit must be the final step, because it closes the
 * file.
 */
#include "solve/StarDatabaseWriter.h"

#include "common/PartFile.h"
#include "solve/StarDatabaseFormat.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace halvorn {

namespace Format = StarDatabaseFormat;

namespace {

// The buffer size that Append keeps to. It holds exactly 65,536 star records of 16 bytes, or
// 52,428 compact patterns of 20 bytes with 16 bytes to spare.
constexpr size_t ChunkBytes = size_t{1} << 20;

// Callers pass errno straight after the failed C library call, since a later call may overwrite
// it.
[[noreturn]] void ThrowWriteError(const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error("Cannot write the star database", path,
                                            std::error_code(error, std::generic_category()));
}

// The file being written under its part name: a placeholder for the header, then the sections written in chunks
// that also feed the checksum. Its part file is removed again unless it is committed.
class DatabaseFile {
public:
    explicit DatabaseFile(const std::filesystem::path& path)
        : m_part(path), m_path(m_part.Part()), m_file(std::fopen(m_path.c_str(), "wb")) {
        if (m_file == nullptr) {
            ThrowWriteError(m_path, errno);
        }
        // These zeros reserve the header's 448 bytes. They go through Put rather than Flush, which
        // keeps them out of the checksum, so the length has to be set by hand.
        const std::array<std::byte, Format::HeaderBytes> placeholder{};
        Put(placeholder);
        m_length = Format::HeaderBytes;
        m_buffer.reserve(ChunkBytes);
    }
    // After a commit m_file is null and there is nothing to close. Otherwise the file is closed
    // here, before the member m_part is destroyed, so the part file is no longer open when it is
    // cleaned up.
    ~DatabaseFile() {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
    }
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;

    // Appends `size` bytes that `fill` writes at the pointer it is given.
    template <class Fill> void Append(size_t size, Fill&& fill) {
        // Flushing before the record is added keeps a record from being split between two chunks.
        // The pointer given to `fill` is valid only during that call, because the next flush
        // reuses the buffer.
        if (m_buffer.size() + size > ChunkBytes) {
            Flush();
        }
        const size_t at = m_buffer.size();
        m_buffer.resize(at + size);
        fill(m_buffer.data() + at);
    }

    // Checksum and Length cover flushed bytes only; whatever still sits in the buffer is missing
    // from both until Flush runs.
    std::uint64_t Checksum() const { return m_checksum; }
    std::int64_t Length() const { return m_length; }

    // Where the chunks are cut does not affect the checksum, since each call continues from the
    // previous value. With an empty buffer nothing changes, so flushing twice in a row has no
    // effect.
    void Flush() {
        m_checksum = Format::Checksum(m_buffer, m_checksum);
        Put(m_buffer);
        m_length += static_cast<std::int64_t>(m_buffer.size());
        m_buffer.clear();
    }

    // Writes the header over the placeholder at the start of the file, closes it and renames it to its final name.
    void Commit(std::span<const std::byte> header) {
        Flush();
        if (std::fseek(m_file, 0, SEEK_SET) != 0) {
            ThrowWriteError(m_path, errno);
        }
        Put(header);
        // Giving up m_file before fclose keeps the destructor from closing it a second time if the
        // throw below unwinds. The result of fclose matters because the C library may write its
        // last buffered bytes only then, so a full disk can first show up here. The rename waits
        // until this has succeeded.
        std::FILE* file = std::exchange(m_file, nullptr);
        if (std::fclose(file) != 0) {
            ThrowWriteError(m_path, errno);
        }
        m_part.Commit();
    }

private:
    void Put(std::span<const std::byte> bytes) {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
            ThrowWriteError(m_path, errno);
        }
    }

    // The order of these three members matters: m_path is taken from m_part, and m_file is opened
    // from m_path.
    PartFile m_part;
    std::filesystem::path m_path;
    std::FILE* m_file;
    std::vector<std::byte> m_buffer;
    std::uint64_t m_checksum = Format::ChecksumBasis;
    std::int64_t m_length = 0;
};

void CheckContent(const StarDatabaseWriter::Content& content, int formatVersion) {
    if (formatVersion != Format::WideVersion && formatVersion != Format::CompactVersion) {
        throw std::invalid_argument(fmt::format("Star database format {} is not 1 or 2", formatVersion));
    }
    if (content.Bands.empty() || content.Bands.size() > static_cast<size_t>(Format::MaxBands)) {
        throw std::invalid_argument(fmt::format("A star database holds 1 to 8 bands, not {}", content.Bands.size()));
    }
    // The header stores both counts as signed 32-bit numbers, so larger ones would not survive the
    // casts in Write.
    constexpr auto maxCount = static_cast<size_t>(std::numeric_limits<std::int32_t>::max());
    if (content.Stars.size() > maxCount || content.Patterns.size() > maxCount) {
        throw std::invalid_argument("A star database holds at most 2,147,483,647 stars and as many patterns");
    }
    // Star numbers start at 0, so 24 bits reach 16,777,215 and exactly 16,777,216 stars still fit;
    // one more is refused.
    if (formatVersion == Format::CompactVersion && content.Stars.size() > Format::MaxCompactStar + size_t{1}) {
        throw std::invalid_argument(
            fmt::format("{} stars are too many for the compact format, which numbers at most 16,777,216: use format 1",
                        content.Stars.size()));
    }
    const size_t slots = content.Slots.size();
    // The upper bound of 2^31 slots is itself allowed and fits the unsigned 32-bit slot count in
    // the header.
    if (slots == 0 || !std::has_single_bit(slots) || slots > (size_t{1} << 31)) {
        throw std::invalid_argument(fmt::format("The hash table needs a power-of-two slot count, not {}", slots));
    }
}

} // namespace

std::int64_t StarDatabaseWriter::Write(const Content& content, int formatVersion, const std::filesystem::path& path) {
    CheckContent(content, formatVersion);
    const bool compact = formatVersion == Format::CompactVersion;
    const std::int64_t patternBytes = compact ? Format::CompactPatternBytes : Format::WidePatternBytes;
    const std::int64_t slotBytes = compact ? Format::CompactSlotBytes : Format::WideSlotBytes;

    DatabaseFile part(path);
    std::array<std::int64_t, Format::SectionCount> offsets{};
    std::array<std::int64_t, Format::SectionCount> lengths{};
    // The flushes on both sides make Length count every byte appended so far; without them offset
    // and length would miss what is still buffered. With 10 stars the first section gets offset
    // 448 and length 160, so the star lists begin at 608. An empty section gets length 0 and
    // shares its offset with the section after it.
    const auto section = [&](Format::Section which, auto&& writeAll) {
        const int k = static_cast<int>(which);
        part.Flush();
        offsets[k] = part.Length();
        writeAll();
        part.Flush();
        lengths[k] = part.Length() - offsets[k];
    };

    section(Format::Section::Stars, [&] {
        for (const StarRecord& star : content.Stars) {
            part.Append(Format::StarRecordBytes, [&](std::byte* p) {
                Format::Write(p, star.X);
                Format::Write(p + 4, star.Y);
                Format::Write(p + 8, star.Z);
                Format::Write(p + 12, star.Mag);
                Format::Write(p + 14, star.Reserved);
            });
        }
    });
    const auto writeEntries = [&](const std::vector<std::uint32_t>& entries) {
        for (const std::uint32_t entry : entries) {
            part.Append(Format::ListEntryBytes, [&](std::byte* p) { Format::Write(p, entry); });
        }
    };
    section(Format::Section::StarLists, [&] { writeEntries(content.StarLists); });
    section(Format::Section::CellOffsets, [&] { writeEntries(content.CellOffsets); });
    section(Format::Section::Patterns, [&] {
        for (const StarDatabase::PatternRecord& pattern : content.Patterns) {
            part.Append(static_cast<size_t>(patternBytes), [&](std::byte* p) {
                // Ends up just past the four star numbers, so that the code after the branch
                // serves both layouts: 12 + 8 = 20 bytes compact, 16 + 8 = 24 wide. Those last
                // eight bytes are five fine bytes, the band index and a two-byte longest edge.
                std::byte* fine = p;
                if (compact) {
                    for (int i = 0; i < 4; ++i) {
                        // The low 16 bits go first and the top 8 after them, which keeps the three
                        // bytes little-endian: star 0x123456 becomes 56 34 12.
                        Format::Write(p + 3 * i, static_cast<std::uint16_t>(pattern.Stars[i] & 0xFFFFu));
                        p[3 * i + 2] = static_cast<std::byte>((pattern.Stars[i] >> 16) & 0xFFu);
                    }
                    fine = p + 12;
                } else {
                    for (int i = 0; i < 4; ++i) {
                        Format::Write(p + 4 * i, pattern.Stars[i]);
                    }
                    fine = p + 16;
                }
                for (int i = 0; i < 5; ++i) {
                    fine[i] = static_cast<std::byte>(pattern.FineBytes[i]);
                }
                fine[5] = static_cast<std::byte>(pattern.BandIndex);
                Format::Write(fine + 6, pattern.LongestEdge);
            });
        }
    });
    section(Format::Section::Slots, [&] {
        for (const std::uint64_t slot : content.Slots) {
            part.Append(static_cast<size_t>(slotBytes), [&](std::byte* p) {
                // Only the low 48 bits of a slot are stored, as 4 + 2 bytes; the wide format pads
                // them with two zero bytes to 8.
                Format::Write(p, static_cast<std::uint32_t>(slot));
                Format::Write(p + 4, static_cast<std::uint16_t>(slot >> 32));
                if (!compact) {
                    Format::Write(p + 6, std::uint16_t{0});
                }
            });
        }
    });
    part.Flush();

    // Starting from zeros gives bytes that no field claims, such as 12 to 19, a fixed value, so
    // equal content gives equal files.
    std::array<std::byte, Format::HeaderBytes> header{};
    std::copy(Format::Magic.begin(), Format::Magic.end(), reinterpret_cast<char*>(header.data()));
    Format::Write(header.data() + Format::VersionOffset, std::int32_t{formatVersion});
    Format::Write(header.data() + Format::BandCountOffset, static_cast<std::int32_t>(content.Bands.size()));
    Format::Write(header.data() + Format::StarCountOffset, static_cast<std::int32_t>(content.Stars.size()));
    Format::Write(header.data() + Format::PatternCountOffset, static_cast<std::int32_t>(content.Patterns.size()));
    Format::Write(header.data() + Format::SlotCountOffset, static_cast<std::uint32_t>(content.Slots.size()));
    Format::Write(header.data() + Format::EpochOffset, content.Epoch);
    Format::Write(header.data() + Format::ChecksumOffset, part.Checksum());
    // Eight records of 40 bytes fill bytes 48 to 367 and the section table starts at 368, so a
    // ninth band would run into it; CheckContent rules that out. Records of unused bands stay
    // zero.
    for (size_t b = 0; b < content.Bands.size(); ++b) {
        const StarDatabase::Band& band = content.Bands[b];
        std::byte* record =
            header.data() + Format::BandTableOffset + static_cast<std::int64_t>(b) * Format::BandRecordBytes;
        Format::Write(record, band.FovDeg);
        Format::Write(record + 8, band.MaxEdgeRad);
        Format::Write(record + 16, band.Depth);
        Format::Write(record + 20, band.NumStars);
        Format::Write(record + 24, band.ListOffset);
        Format::Write(record + 32, band.CellOffsetsOffset);
    }
    for (int k = 0; k < Format::SectionCount; ++k) {
        std::byte* entry = header.data() + Format::SectionTableOffset + k * Format::SectionEntryBytes;
        Format::Write(entry, offsets[k]);
        Format::Write(entry + 8, lengths[k]);
    }
    // The header replaces 448 bytes that are already counted, so this is also the length of the
    // finished file.
    const std::int64_t length = part.Length();
    part.Commit(header);
    return length;
}

} // namespace halvorn
