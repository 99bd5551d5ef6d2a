// Reading a 6000 x 4000 frame from the page cache into floats, unsigned 16-bit and 32-bit float, against cfitsio
// reading the same files into floats. The ratio of our time to cfitsio's is printed at the end.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"

#include "pictures/FitsReader.h"

#include <benchmark/benchmark.h>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fitsio.h>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
// FITS files are made of 2880-byte blocks, and the header and the data are each padded to a whole
// number of them.
constexpr std::size_t Block = 2880;

// Keyword, equals sign and value fill 8 + 2 + 20 = 30 columns, so the value ends in column 30 as
// FITS's fixed format wants. Spaces fill the card to 80.
std::string Card(const std::string& keyword, const std::string& value) {
    std::string card = fmt::format("{:<8}= {:>20}", keyword, value);
    card.resize(80, ' ');
    return card;
}

// Writes the highest byte first, as FITS stores numbers: 0x1234 becomes 0x12, 0x34. The caller
// must leave room for the whole value at that position, as nothing is checked here.
template <typename Unsigned> void PutBigEndian(std::vector<char>& bytes, std::size_t at, Unsigned value) {
    for (std::size_t i = 0; i < sizeof value; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * (sizeof value - 1 - i)));
    }
}

void WriteFrame(const std::filesystem::path& path, int bitpix) {
    std::string header = Card("SIMPLE", "T") + Card("BITPIX", std::to_string(bitpix)) + Card("NAXIS", "2") +
                         Card("NAXIS1", std::to_string(Width)) + Card("NAXIS2", std::to_string(Height));
    // FITS has no unsigned 16-bit type. The samples are stored signed, and these cards tell a
    // reader to add 32768 back.
    if (bitpix == 16) {
        header += Card("BZERO", "32768") + Card("BSCALE", "1");
    }
    header += "END";
    // Rounds up to a whole block: seven cards and END make 563 bytes, which become 2880.
    header.resize((header.size() + Block - 1) / Block * Block, ' ');
    // BITPIX is negative for floating point, so -32 has to lose its sign to give 4 bytes.
    const std::size_t bytesPerSample = static_cast<std::size_t>(std::abs(bitpix) / 8);
    // The 16-bit frame's 48,000,000 bytes grow to 16,667 blocks, or 48,000,960 bytes, with zeros
    // left at the end.
    std::vector<char> data((Samples * bytesPerSample + Block - 1) / Block * Block, '\0');
    std::mt19937 random(42);
    std::normal_distribution<float> noise(1000.0f, 30.0f);
    for (std::size_t i = 0; i < Samples; ++i) {
        const float value = noise(random);
        if (bitpix == 16) {
            // A value of 1000.7 is cut to 1000, and less the offset is -31768, stored as 0x83E8.
            // Adding 32768 on reading gives 1000 again.
            PutBigEndian(data, 2 * i, static_cast<std::uint16_t>(static_cast<int>(value) - 32768));
        } else {
            PutBigEndian(data, 4 * i, std::bit_cast<std::uint32_t>(value));
        }
    }
    std::ofstream file(path, std::ios::binary);
    file.write(header.data(), static_cast<std::streamsize>(header.size()));
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    // A stream's failure state sticks, so this one test also covers a failed open.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The frames, written once per run into a temporary folder that is removed at exit.
struct Frames {
    halvorn::bench::BenchFolder Folder{"fits"};
    std::filesystem::path Unsigned16;
    std::filesystem::path Float32;

    Frames() {
        Unsigned16 = Folder / "u16.fits";
        Float32 = Folder / "f32.fits";
        WriteFrame(Unsigned16, 16);
        WriteFrame(Float32, -32);
    }
    const std::filesystem::path& Of(int bitpix) const { return bitpix == 16 ? Unsigned16 : Float32; }
};

// The first call writes both files. main makes it during set-up, before any benchmark asks for a
// path.
const Frames& TheFrames() {
    static const Frames frames;
    return frames;
}

// Counts the file's bytes with header and padding, not the floats produced, so a float frame
// counts about twice as much as a 16-bit one.
void SetBytes(benchmark::State& state, const std::filesystem::path& path) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void ReadPooled(benchmark::State& state) {
    const auto& path = TheFrames().Of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        halvorn::FitsImage picture = halvorn::FitsReader::Read(path, {.Pooled = true});
        benchmark::DoNotOptimize(picture.Data.data());
        // Releasing inside the loop makes its cost part of the measured time.
        picture.Release();
    }
    SetBytes(state, path);
}

void ReadUnpooled(benchmark::State& state) {
    const auto& path = TheFrames().Of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const halvorn::FitsImage picture = halvorn::FitsReader::Read(path);
        benchmark::DoNotOptimize(picture.Data.data());
    }
    SetBytes(state, path);
}

void ReadCfitsio(benchmark::State& state) {
    const auto& path = TheFrames().Of(static_cast<int>(state.range(0)));
    // Allocated once, outside the timed loop, so cfitsio's time includes no allocation of the
    // output.
    std::vector<float> pixels(Samples);
    for (auto _ : state) {
        fitsfile* file = nullptr;
        int status = 0;
        int anyNull = 0;
        fits_open_file(&file, path.c_str(), READONLY, &status);
        // cfitsio counts pixels from 1, and the null pointer turns off its check for undefined
        // pixels. If the open failed, status is already set and this call does nothing, so one
        // test after the close is enough.
        fits_read_img(file, TFLOAT, 1, static_cast<LONGLONG>(Samples), nullptr, pixels.data(), &anyNull, &status);
        fits_close_file(file, &status);
        if (status != 0) {
            state.SkipWithError("cfitsio failed");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    SetBytes(state, path);
}

// The arguments are BITPIX values. With UseRealTime they shape the reported names, such as
// ReadPooled/-32/real_time, which PrintRatios looks up, so a change here needs one there too.
BENCHMARK(ReadPooled)->Arg(16)->Arg(-32)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadUnpooled)->Arg(16)->Arg(-32)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadCfitsio)->Arg(16)->Arg(-32)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints our time next to the reference time measured in the same run.
void PrintRatios(const halvorn::bench::BenchTimes& times) {
    for (const int bitpix : {16, -32}) {
        const auto peer = times.find(fmt::format("ReadCfitsio/{}/real_time", bitpix));
        // A filtered run may lack the reference, and then there is nothing to divide by.
        if (peer == times.end()) {
            continue;
        }
        for (const char* ours : {"ReadPooled", "ReadUnpooled"}) {
            const auto mine = times.find(fmt::format("{}/{}/real_time", ours, bitpix));
            if (mine != times.end()) {
                // Below 1 means faster than cfitsio: 30 ms against 40 ms prints 0.75.
                fmt::print("BITPIX {:>3}: {} takes {:.2f} of cfitsio's time\n", bitpix, ours,
                           mine->second / peer->second);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunAndSummarise(
        argc, argv, [] { TheFrames(); }, PrintRatios);
}
