#pragma once

#include "pictures/BayerLayout.h"
#include "pictures/FloatBuffer.h"
#include "stackrecords/StackFrameInfo.h"
#include "stackrecords/TransferCounts.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// A finished stack: its planes, the outcome of every input frame, the notes and the time each step took.
struct StackResult {
    // A rectangle of stack pixels.
    struct Region {
        int X = 0;
        int Y = 0;
        int Width = 0;
        int Height = 0;

        bool operator==(const Region&) const = default;
        std::string ToString() const;
    };

    std::shared_ptr<const FloatBuffer> Data{};                // mono, or the luminance of the colour planes
    std::shared_ptr<const std::vector<FloatBuffer>> Planes{}; // one (mono) or three (red, green, blue)
    std::optional<BayerLayout> Layout{};                      // of a colour stack made from mosaics
    std::vector<double> ChannelGains{1.0};                    // star colour gains of a colour stack
    std::vector<double> PlaneSky{0.0};                        // the reference's per-plane sky, added back
    int Width = 0;
    int Height = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> Coverage{}; // frames of the first pass per pixel, up to 255
    std::vector<StackFrameInfo> Frames{};                        // one per input path, in input order
    std::vector<std::string> Notes{};
    std::map<std::string, double> Timings{}; // seconds per step key
    std::map<std::string, TransferCounts> Transfers{}; // a GPU stack's host-device copies per step key
    double ReferenceNoise = 0;
    double ReferenceSky = 0;
    bool BilinearColour = false;   // three planes made by full-size bilinear debayering
    // The device that made the planes, printed "cpu" or "gpu".
    enum class Device { Cpu, Gpu };
    Device StackedOn = Device::Cpu;
    // Why the graphics card, which the options allowed, did not make the planes: none was given, the device was
    // refused (with the reason), a frame is not one it reads, or it failed during the stack. None when it made them
    // or was not allowed.
    std::optional<std::string> GpuRefusal{};

    // Frames that are in the stack.
    int UsedFrames() const;

    // The rows and columns, first to last, whose sampled pixels (every 4th) were nearly all (all but 2 %) covered by
    // at least `fraction` of the used frames. None when no row or no column is: a stack header must never carry a
    // region that a later crop could take.
    std::optional<Region> WellCoveredRegion(double fraction) const;

    // Arrays compare as the same objects; numbers equal when both are NaN.
    bool operator==(const StackResult& other) const;
    std::string ToString() const;
};

} // namespace halvorn
