// Reading one 6000 x 4000 16-bit frame stored in each file format, next to the plain FITS read; RICE_1 decoding is
// also timed against funpack restoring the plain file from the same RICE_1 file (the goal: no slower than funpack).
// The frames are made once before timing: the plain FITS file by a small writer here, the RICE_1 file by fpack and
// the LZW TIFF by libtiff's tiffcp from an uncompressed TIFF written here, the XISF files by a small writer here
// (uncompressed; Zstandard over byte-shuffled samples, whole and in 4 MiB sub-blocks as a writer compressing in
// parallel stores them; the goal for Zstandard XISF: at most twice the plain FITS time).
#include "pictures/FitsReader.h"
#include "support/RunProgram.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>
#include <zstd.h>

namespace {

// Builds one synthetic sky frame, stores it in six file formats in a temporary folder, and times
// the same read call on each. A seventh benchmark times the funpack program on the RICE_1 file.
// The static Files object makes the files in its constructor, which main triggers before the first
// benchmark runs. SummaryReporter collects each benchmark's time under its function's name, and
// PrintSummary looks the times up by the same names after the runs, so a renamed function needs
// its string changed there too.
constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr int FitsBlock = 2880;

// A sky frame as a camera gives it: unsigned 16-bit samples, a background with a gentle gradient, read and shot
// noise, and a few hundred stars.
std::vector<uint16_t> MakeFrame() {
    std::vector<uint16_t> frame(static_cast<size_t>(Width) * Height);
    std::vector<double> sky(frame.size());
    // The fixed seed gives the same pixels on each run of one build, so the compressed sizes and
    // times of separate runs stay comparable.
    std::mt19937 random(94);
    std::normal_distribution<double> noise(0.0, 18.0);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // Rises from 1200 at the first pixel to about 1620 at the last (1200 + 0.05 x 5999 +
            // 0.03 x 3999).
            sky[static_cast<size_t>(y) * Width + x] = 1200.0 + 0.05 * x + 0.03 * y;
        }
    }
    std::uniform_real_distribution<double> place(0.0, 1.0);
    for (int star = 0; star < 400; ++star) {
        const double cx = place(random) * Width;
        const double cy = place(random) * Height;
        // Cubing the draw makes most stars faint: a draw of 0.5 gives a peak of 3950, while the
        // upper limit is 30200.
        const double peak = 200.0 + 30000.0 * std::pow(place(random), 3.0);
        // Eight pixels are five times the sigma of 1.6; there the Gaussian is down to exp(-12.5),
        // about 0.1 count for the brightest star, so the window's edge does not show.
        for (int dy = -8; dy <= 8; ++dy) {
            for (int dx = -8; dx <= 8; ++dx) {
                const int x = static_cast<int>(cx) + dx;
                const int y = static_cast<int>(cy) + dy;
                // Clips stars at the border. Without the test on x, a column of -1 would land on
                // the end of the row above.
                if (x >= 0 && x < Width && y >= 0 && y < Height) {
                    const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    sky[static_cast<size_t>(y) * Width + x] += peak * std::exp(-r2 / (2 * 1.6 * 1.6));
                }
            }
        }
    }
    for (size_t i = 0; i < frame.size(); ++i) {
        // Overlapping stars can add up to more than 65535, and converting an out-of-range double
        // to an integer is undefined, so the clamp has to come before the cast.
        frame[i] = static_cast<uint16_t>(std::clamp(std::round(sky[i] + noise(random)), 0.0, 65535.0));
    }
    return frame;
}

// One 80-character header card: keyword padded to 8, then "= ", then the value right-aligned to
// end in column 30. Callers pass values ready formatted, so this suits numbers and the logical T
// but adds no quotes for strings.
std::string Card(const std::string& keyword, const std::string& value) {
    auto card = fmt::format("{:<8}= {:>20}", keyword, value);
    card.resize(80, ' ');
    return card;
}

void WritePlainFits(const std::filesystem::path& path, const std::vector<uint16_t>& frame) {
    // FITS fixes the order of the first cards: SIMPLE, BITPIX, NAXIS, then the axis lengths.
    std::string header = Card("SIMPLE", "T") + Card("BITPIX", "16") + Card("NAXIS", "2") +
                         Card("NAXIS1", std::to_string(Width)) + Card("NAXIS2", std::to_string(Height)) +
                         Card("BZERO", "32768") + Card("BSCALE", "1");
    header += fmt::format("{:<80}", "END");
    // FITS files are made of 2880-byte blocks. The eight cards take 640 bytes and are filled up
    // with blanks to 2880; the data below is filled up with zeros instead.
    header.resize(((header.size() + FitsBlock - 1) / FitsBlock) * FitsBlock, ' ');
    std::string data(frame.size() * 2, '\0');
    for (size_t i = 0; i < frame.size(); ++i) {
        // Flipping the top bit equals subtracting 32768: 1200 is 0x04B0 and becomes 0x84B0, which
        // reads as -31568. The high byte goes first because FITS is big-endian.
        const auto stored = static_cast<uint16_t>(frame[i] ^ 0x8000); // minus BZERO, as a signed 16-bit pattern
        data[2 * i] = static_cast<char>(stored >> 8);
        data[2 * i + 1] = static_cast<char>(stored & 0xFF);
    }
    // 48,000,000 bytes of samples grow to 48,000,960, which is 16,667 whole blocks.
    data.resize(((data.size() + FitsBlock - 1) / FitsBlock) * FitsBlock, '\0');
    std::ofstream(path, std::ios::binary) << header << data;
}

// An uncompressed little-endian TIFF in one strip, the source tiffcp compresses.
void WritePlainTiff(const std::filesystem::path& path, const std::vector<uint16_t>& frame) {
    // "II" declares little-endian order, so put writes the lowest byte first for every number that
    // follows.
    std::string bytes = "II";
    const auto put = [&](uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    put(42, 2);
    put(8, 4);
    // TIFF wants the entries in ascending tag order. Tag 273, the strip's offset, holds 0 here
    // because it depends on the number of entries; the loop below writes the real value.
    const struct {
        uint16_t Tag;
        uint16_t Type;
        uint32_t Value;
    } entries[] = {{256, 4, Width}, {257, 4, Height}, {258, 3, 16},
                   {259, 3, 1},     {262, 3, 1},      {273, 4, 0},
                   {277, 3, 1},     {278, 4, Height}, {279, 4, static_cast<uint32_t>(frame.size() * 2)}};
    // File header, entry count, nine entries of 12 bytes and the closing offset: 8 + 2 + 108 + 4 =
    // 122, where the samples begin. Adding an entry moves it by itself.
    const uint32_t dataOffset = 8 + 2 + static_cast<uint32_t>(std::size(entries)) * 12 + 4;
    put(std::size(entries), 2);
    for (const auto& entry : entries) {
        put(entry.Tag, 2);
        put(entry.Type, 2);
        put(1, 4);
        // A 16-bit value belongs in the first two bytes of the four-byte field, which
        // little-endian writing gives: 16 becomes 10 00 00 00.
        put(entry.Tag == 273 ? dataOffset : entry.Value, 4);
    }
    put(0, 4);
    for (const auto sample : frame) {
        put(sample, 2);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// Byte-shuffled samples: every first byte, then every second byte.
std::string Shuffled(const std::string& samples) {
    const size_t items = samples.size() / 2;
    std::string shuffled(samples.size(), '\0');
    for (size_t k = 0; k < items; ++k) {
        shuffled[k] = samples[2 * k];
        shuffled[items + k] = samples[2 * k + 1];
    }
    return shuffled;
}

std::string Zstd(const std::string& bytes) {
    // Reserves the largest size the compressor can need, then cuts the string to the size it
    // reports.
    std::string packed(ZSTD_compressBound(bytes.size()), '\0');
    packed.resize(ZSTD_compress(packed.data(), packed.size(), bytes.data(), bytes.size(), 3));
    return packed;
}

enum class XisfCoding { Plain, Zstd, ZstdSubblocks };

// A monolithic XISF file of one 16-bit channel, its block attached after the header.
void WriteXisf(const std::filesystem::path& path, const std::vector<uint16_t>& frame, XisfCoding coding) {
    // A fixed start lets the XML name the block's position before its own length is known. The
    // header must stay shorter than this, since the resize below would cut it off.
    constexpr size_t BlockPosition = 65536;
    constexpr size_t SubblockBytes = 4 << 20;
    std::string samples(frame.size() * 2, '\0');
    for (size_t i = 0; i < frame.size(); ++i) {
        samples[2 * i] = static_cast<char>(frame[i] & 0xFF);
        samples[2 * i + 1] = static_cast<char>(frame[i] >> 8);
    }
    std::string attributes;
    std::string block;
    if (coding == XisfCoding::Plain) {
        block = samples;
    } else {
        // Gives the codec with shuffling, the uncompressed size and the item size:
        // zstd+sh:48000000:2.
        attributes = fmt::format(" compression=\"zstd+sh:{}:2\"", samples.size());
        // The whole block is shuffled before it is cut, so a reader must join all sub-blocks
        // before it can undo the shuffle.
        const auto shuffled = Shuffled(samples);
        if (coding == XisfCoding::Zstd) {
            block = Zstd(shuffled);
        } else {
            std::vector<std::string> sizes;
            // Makes 12 pieces: eleven of 4,194,304 bytes and a last one of 1,862,656.
            for (size_t at = 0; at < shuffled.size(); at += SubblockBytes) {
                const auto piece = shuffled.substr(at, SubblockBytes);
                const auto packed = Zstd(piece);
                // Compressed size first, then uncompressed, in the order the pieces lie in the
                // block.
                sizes.push_back(fmt::format("{},{}", packed.size(), piece.size()));
                block += packed;
            }
            attributes += fmt::format(" subblocks=\"{}\"", fmt::join(sizes, ":"));
        }
    }
    const auto xml = fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?><xisf version=\"1.0\">"
                                 "<Image geometry=\"{}:{}:1\" sampleFormat=\"UInt16\"{} "
                                 "location=\"attachment:{}:{}\"/></xisf>",
                                 Width, Height, attributes, BlockPosition, block.size());
    std::string file = "XISF0100";
    // The header's length as four little-endian bytes; four reserved zero bytes follow before the
    // XML.
    for (int i = 0; i < 4; ++i) {
        file += static_cast<char>((xml.size() >> (8 * i)) & 0xFF);
    }
    file += std::string(4, '\0') + xml;
    file.resize(BlockPosition, '\0');
    std::ofstream(path, std::ios::binary) << file << block;
}

// The frame in every format, made once per run and removed at exit.
struct Files {
    std::filesystem::path Folder;
    std::filesystem::path PlainFits;
    std::filesystem::path RiceFits;
    std::filesystem::path LzwTiff;
    std::filesystem::path PlainXisf;
    std::filesystem::path ZstdXisf;
    std::filesystem::path ZstdXisfSubblocks;
    std::filesystem::path Restored; // funpack's output

    // The order matters: fpack and tiffcp each need their plain source on disk first. The plain
    // TIFF is removed once converted, as no benchmark reads it.
    Files() {
        // The process id keeps runs going on at the same time out of each other's folder.
        Folder = std::filesystem::temp_directory_path() / fmt::format("halvorn-bench-formats-{}", getpid());
        std::filesystem::create_directories(Folder);
        PlainFits = Folder / "frame.fits";
        RiceFits = Folder / "frame.fits.fz";
        LzwTiff = Folder / "frame.tif";
        Restored = Folder / "restored.fits";
        const auto frame = MakeFrame();
        WritePlainFits(PlainFits, frame);
        halvorn::bench::RunProgram({"fpack", "-r", "-O", RiceFits.string(), PlainFits.string()});
        const auto plainTiff = Folder / "plain.tif";
        WritePlainTiff(plainTiff, frame);
        halvorn::bench::RunProgram({"tiffcp", "-c", "lzw", plainTiff.string(), LzwTiff.string()});
        std::filesystem::remove(plainTiff);
        PlainXisf = Folder / "frame.xisf";
        ZstdXisf = Folder / "frame-zstd.xisf";
        ZstdXisfSubblocks = Folder / "frame-zstd-subblocks.xisf";
        WriteXisf(PlainXisf, frame, XisfCoding::Plain);
        WriteXisf(ZstdXisf, frame, XisfCoding::Zstd);
        WriteXisf(ZstdXisfSubblocks, frame, XisfCoding::ZstdSubblocks);
    }
    ~Files() {
        // The overload with an error code reports a failed removal without throwing, which in a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

void ReadFile(benchmark::State& state, const std::filesystem::path& path) {
    for (auto _ : state) {
        // The picture is destroyed within the iteration, so freeing its memory is part of the time
        // for each format.
        auto picture = halvorn::FitsReader::Read(path);
        benchmark::DoNotOptimize(picture.Data.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Width) * Height);
}

void PlainFits(benchmark::State& state) {
    ReadFile(state, TheFiles().PlainFits);
}
void RiceFits(benchmark::State& state) {
    ReadFile(state, TheFiles().RiceFits);
}
void LzwTiff(benchmark::State& state) {
    ReadFile(state, TheFiles().LzwTiff);
}
void PlainXisf(benchmark::State& state) {
    ReadFile(state, TheFiles().PlainXisf);
}
void ZstdXisf(benchmark::State& state) {
    ReadFile(state, TheFiles().ZstdXisf);
}
void ZstdXisfSubblocks(benchmark::State& state) {
    ReadFile(state, TheFiles().ZstdXisfSubblocks);
}

void FunpackRice(benchmark::State& state) {
    const auto& files = TheFiles();
    for (auto _ : state) {
        // Gives funpack a fresh output path each time; on the first pass there is nothing to
        // remove, which is no error. The removal is inside the timed loop.
        std::filesystem::remove(files.Restored);
        halvorn::bench::RunProgram({"funpack", "-O", files.Restored.string(), files.RiceFits.string()});
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Width) * Height);
}

BENCHMARK(PlainFits)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(RiceFits)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(LzwTiff)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(PlainXisf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(ZstdXisf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(ZstdXisfSubblocks)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// The work happens in a child process, so only real time shows it; this process's CPU time would
// not.
BENCHMARK(FunpackRice)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps each benchmark's real time per iteration so that the summary can set them side by side.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Leaves out aggregates such as means over repetitions, and runs without iterations,
            // which would divide by zero.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // The bare function name is the key because the full run name also carries the
                // min_time and real_time suffixes. With repetitions the last run's time stays.
                m_milliseconds[run.run_name.function_name] =
                    run.real_accumulated_time * 1000.0 / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintSummary() const {
        // A benchmark left out by a filter gives NaN, which passes through the ratios, so the
        // table still prints.
        const auto time = [&](const std::string& name) {
            const auto found = m_milliseconds.find(name);
            return found == m_milliseconds.end() ? std::nan("") : found->second;
        };
        const double plain = time("PlainFits");
        fmt::print("\n{:<18} {:>10} {:>16}\n", "format", "ms", "x plain FITS");
        for (const auto* name : {"PlainFits", "RiceFits", "LzwTiff", "PlainXisf", "ZstdXisf", "ZstdXisfSubblocks"}) {
            fmt::print("{:<18} {:>10.1f} {:>16.2f}\n", name, time(name), time(name) / plain);
        }
        const double funpack = time("FunpackRice");
        fmt::print("\nRICE_1 read {:.1f} ms, funpack {:.1f} ms: {:.2f} x funpack's time (goal: at most 1)\n",
                   time("RiceFits"), funpack, time("RiceFits") / funpack);
        fmt::print(
            "Zstandard XISF read {:.1f} ms whole, {:.1f} ms in sub-blocks: {:.2f} and {:.2f} x plain FITS's time "
            "(goal: at most 2)\n",
            time("ZstdXisf"), time("ZstdXisfSubblocks"), time("ZstdXisf") / plain, time("ZstdXisfSubblocks") / plain);
    }

private:
    std::map<std::string, double> m_milliseconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Makes the files up front, so the first benchmark's function does not have to build them.
    TheFiles();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
