// Saving a finished 6000 x 4000 colour picture as the program does, next to the reference encoders on the same
// picture in the same run: JPEG against `cjpeg -quality 95 -sample 1x1` reading the same 8-bit PPM, JPEG XL against
// `cjxl -d 0.1` reading the same 16-bit PNG. The goals: at most 1.3 times cjpeg's time and 1.2 times cjxl's. Both
// sides read or convert their input and write the file; the tools also start a process, a few milliseconds.
#include "display/StretchedImage.h"
#include "export/JxlNative.h"
#include "export/StackImageWriter.h"

#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/PeerTool.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// At this size the picture holds 72 million samples, 144 MB at 16 bits each.
constexpr int Width = 6000;
constexpr int Height = 4000;

// The folder is made on the first call, which comes in main while the command lines are put
// together. The writers, the tools and the summary all go through this one object, so they agree
// on where the files are.
halvorn::bench::BenchFolder& Folder() {
    static halvorn::bench::BenchFolder folder("export");
    return folder;
}

// Empty until main's set-up step fills it through this reference. The benchmarks only read it, so
// making the picture is in none of their times.
halvorn::StretchedImage& Picture() {
    static halvorn::StretchedImage picture;
    return picture;
}

// A stretched sky: a smooth gradient per channel, fine detail and a little noise, as a finished stack shows.
halvorn::StretchedImage MakePicture() {
    // Pixels is sized once here, and the loops below then fill it in order: row by row, with the
    // three channels of a pixel side by side. Both file writers depend on that layout.
    halvorn::StretchedImage image{.Pixels = {}, .Width = Width, .Height = Height, .Channels = 3};
    image.Pixels.resize(static_cast<std::size_t>(Width) * Height * 3);
    std::uint32_t state = 2024;
    std::size_t at = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // The unsigned arithmetic wraps at 32 bits by definition, and the fixed start
                // value gives the same noise on every run.
                state = state * 1664525U + 1013904223U;
                // The upper 16 bits are used because the low bits of such a generator repeat after
                // short periods. The result lies between -0.005 and just under 0.005.
                const double noise = ((state >> 16) / 65536.0 - 0.5) * 0.01;
                // The gradient's divisor is 18000, so it adds at most about 0.5, reached by the
                // third channel in the bottom right corner. With the ripple and the noise the
                // value stays between about 0.095 and 0.705.
                const double value = 0.15 + 0.5 * (x + (c + 1) * y) / (Width + 3.0 * Height) +
                                     0.05 * std::sin(x * 0.05 + c) * std::cos(y * 0.03) + noise;
                // Clamping before scaling keeps the rounded number within 16 bits, even if the
                // terms above are changed: 0.15 becomes 9830.
                image.Pixels[at++] = static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0, 1.0) * 65535.0));
            }
        }
    }
    return image;
}

// The 8-bit values the JPEG writer makes of the picture, as a binary PPM.
void WritePpm(const halvorn::StretchedImage& image, const std::filesystem::path& path) {
    std::string bytes = fmt::format("P6\n{} {}\n255\n", image.Width, image.Height);
    for (const std::uint16_t sample : image.Pixels) {
        // Adding half the divisor rounds to the nearest step instead of down: sample 128 gives 0,
        // 129 gives 1 and 65535 gives 255. The largest product is under 17 million, so 32 bits
        // hold it.
        bytes.push_back(static_cast<char>((sample * 255U + 32767U) / 65535U));
    }
    // The pointer closes the file on return and on a throw alike, and does nothing if the open
    // failed. A short write is caught by comparing the count with the size.
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The picture as a 16-bit RGB PNG, without compression: cjxl's time is then mostly its encoder's.
void WritePng16(const halvorn::StretchedImage& image, const std::filesystem::path& path) {
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The order matters: png_jmpbuf uses png, so the null tests come first. libpng reports an
    // error in a later call by jumping back to this setjmp, which then returns non-zero and leads
    // into the branch below.
    if (!file || png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path.string());
    }
    png_init_io(png, file.get());
    png_set_compression_level(png, 0);
    png_set_IHDR(png, info, image.Width, image.Height, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row of three channels at two bytes each, 36,000 bytes, reused for every row.
    std::vector<png_byte> row(static_cast<std::size_t>(image.Width) * 6);
    for (int y = 0; y < image.Height; ++y) {
        const std::uint16_t* samples = image.Pixels.data() + static_cast<std::size_t>(y) * image.Width * 3;
        for (std::size_t at = 0; at < static_cast<std::size_t>(image.Width) * 3; ++at) {
            // PNG stores the high byte first, so the bytes are split by hand and the host's byte
            // order plays no part: 0x1234 is written as 0x12, 0x34.
            row[2 * at] = static_cast<png_byte>(samples[at] >> 8);
            row[2 * at + 1] = static_cast<png_byte>(samples[at] & 0xFF);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

// Each benchmark is credited with the picture's 16-bit size, whatever file it really read. The
// rates can therefore be compared, although cjpeg's PPM holds only half as many bytes.
void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(Picture().Pixels.size() * sizeof(std::uint16_t)));
}

void WriteJpeg(benchmark::State& state) {
    for (auto _ : state) {
        halvorn::app::StackImageWriter::WriteJpeg(Picture(), Folder() / "mine.jpg");
    }
    SetBytes(state);
}

// Times a reference tool's command line.
void Peer(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state) {
        try {
            halvorn::bench::RunPeerTool(command);
        } catch (const std::runtime_error& error) {
            // A tool that cannot be run marks only its own benchmark as failed, and the others
            // still run. The loop has to be left after SkipWithError, hence the return.
            state.SkipWithError(fmt::format("{} (is it installed?)", error.what()).c_str());
            return;
        }
    }
    SetBytes(state);
}

void WriteJxl(benchmark::State& state) {
    for (auto _ : state) {
        halvorn::app::StackImageWriter::WriteJxl(Picture(), Folder() / "mine.jxl");
    }
    SetBytes(state);
}

// Prints nothing unless both times are there, as when a filter left one benchmark out. The verdict
// uses the unrounded ratio, so 1.304 against a goal of 1.3 shows as 1.30 and still counts as
// missed.
void PrintRatio(const halvorn::bench::BenchTimes& times, const char* mine, const char* peer, const char* tool,
                double goal) {
    const auto mineTime = halvorn::bench::TimeOf(times, mine);
    const auto peerTime = halvorn::bench::TimeOf(times, peer);
    if (!mineTime || !peerTime) {
        return;
    }
    const double ratio = *mineTime / *peerTime;
    fmt::print("{}: {:.0f} ms, {}: {:.0f} ms: {:.2f} of {}'s time (goal at most {}): {}\n", mine, *mineTime, tool,
               *peerTime, ratio, tool, goal, ratio <= goal ? "met" : "missed");
}

void Summarise(const halvorn::bench::BenchTimes& times) {
    // The names must match those registered in main, or the line silently disappears from the
    // summary.
    PrintRatio(times, "WriteJpeg", "Cjpeg", "cjpeg", 1.3);
    PrintRatio(times, "WriteJxl", "Cjxl", "cjxl", 1.2);
    const auto mine = Folder() / "mine.jxl";
    const auto peer = Folder() / "peer.jxl";
    // Either file may be absent, for instance when JPEG XL was not timed, and file_size throws on
    // a missing file.
    if (std::filesystem::exists(mine) && std::filesystem::exists(peer)) {
        fmt::print("JPEG XL files: {} bytes written, {} bytes from cjxl\n", std::filesystem::file_size(mine),
                   std::filesystem::file_size(peer));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Real time is what makes the comparison fair: a tool works in its own process, whose CPU time
    // would not show up in this one's.
    benchmark::RegisterBenchmark("WriteJpeg", WriteJpeg)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
    // Only the paths are fixed here. The PPM itself is written later, in the set-up step below.
    const std::vector<std::string> cjpeg = {"cjpeg",
                                            "-quality",
                                            "95",
                                            "-sample",
                                            "1x1",
                                            "-outfile",
                                            (Folder() / "peer.jpg").string(),
                                            (Folder() / "picture.ppm").string()};
    benchmark::RegisterBenchmark("Cjpeg", Peer, cjpeg)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
    // Without the library neither side is registered, so the summary has no JPEG XL ratio to
    // print.
    if (halvorn::app::JxlNative::Version()) {
        benchmark::RegisterBenchmark("WriteJxl", WriteJxl)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
        const std::vector<std::string> cjxl = {"cjxl", "-d", "0.1", (Folder() / "picture.png").string(),
                                               (Folder() / "peer.jxl").string()};
        benchmark::RegisterBenchmark("Cjxl", Peer, cjxl)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
    } else {
        fmt::print("This build has no libjxl: JPEG XL is not timed.\n");
    }
    return halvorn::bench::RunAndSummarise(
        argc, argv,
        [] {
            // The picture has to be made first, since both writers read it. The PPM is cjpeg's
            // input and the PNG is cjxl's.
            Picture() = MakePicture();
            WritePpm(Picture(), Folder() / "picture.ppm");
            WritePng16(Picture(), Folder() / "picture.png");
        },
        Summarise);
}
