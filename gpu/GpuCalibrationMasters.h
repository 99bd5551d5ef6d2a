#pragma once

#include "Accelerator.h"
#include "DeviceBuffer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick {

// A stack's calibration frames on the device in the form stage 1's fused kernels take: an offset to subtract, a
// dark to subtract after exposure scaling, a flat reciprocal to multiply by and a defect map of hot pixels. All
// per-stack arithmetic happens here, once, on the host; Notes says what was decided.
class GpuCalibrationMasters {
public:
    // Raw masters (each width x height floats, or empty when not given). The offset frame is the bias, else the dark
    // flat. A flat without a dark flat has the bias taken out before it is normalised, as the processor path does.
    // Throws std::invalid_argument for an odd pixel count or a master of the wrong length.
    struct RawMasters {
        std::span<const float> Bias{};
        std::span<const float> Dark{};
        std::span<const float> Flat{};
        std::span<const float> DarkFlat{};
    };
    // How raw masters are made ready: for a colour mosaic or not, the dark's exposure, whether the offset comes out
    // of the dark (leaving a thermal-only dark that scales with exposure), and one count of the data (1 for ADU,
    // 1/65535 for data in 0 ... 1), which scales the hot-pixel floor.
    struct RawPreparation {
        bool IsMosaic;
        std::optional<double> DarkExposure;
        bool SubtractOffsetFromDark;
        double DataUnit;
    };
    GpuCalibrationMasters(Accelerator& accelerator, int width, int height, const RawMasters& masters,
                          const RawPreparation& preparation, std::vector<std::string> notes);

    // Prepared buffers, uploaded as they are; an empty one is the neutral master (no offset, no dark, a flat
    // reciprocal of one, no defects), set on the device.
    struct Prepared {
        std::vector<float> Offset;
        std::vector<float> Dark;
        std::vector<float> FlatReciprocal;
        std::vector<std::uint8_t> Defects;
    };
    struct Flags {
        bool IsMosaic = false;
        bool HasOffset = false;
        bool HasDark = false;
        bool HasFlat = false;
        bool HasDarkFlat = false;
        int HotPixelCount = 0;
    };
    GpuCalibrationMasters(Accelerator& accelerator, int width, int height, const Flags& flags,
                          std::vector<std::string> notes, const Prepared& prepared);

    // Masters the processor calibration already combined and normalised, with what they were made of; arrays of the
    // wrong length are ignored.
    struct PreNormalized {
        std::span<const float> Dark;
        std::span<const float> Flat;
        std::span<const bool> Defects;
        bool HasOffset;
        bool HasDark;
        bool HasDarkFlat;
    };
    static GpuCalibrationMasters FromPreNormalized(Accelerator& accelerator, int width, int height, bool isMosaic,
                                                   const PreNormalized& masters, std::vector<std::string> notes);

    // One norm per colour-filter position (row by row) for a mosaic, else the mean of the values with data.
    static std::vector<double> ComputeFlatNormalizations(std::span<const float> flat, int width, int height,
                                                         bool isMosaic);
    // The upper median of every step-th pixel of the central half from the given row and column offsets; 1 for none.
    static double CentralMedian(std::span<const float> data, int width, int height, int rowOffset, int columnOffset,
                                int step);
    // Marks the dark's hot pixels in defects by the engine's rule (DarkDefects) and returns their count, with a note
    // when there are any.
    static int DetectHotPixelsInDark(std::span<const float> dark, int width, int height,
                                     std::span<std::uint8_t> defects, std::vector<std::string>& notes,
                                     double dataUnit = 1);

    const std::vector<std::string>& Notes() const { return m_notes; }
    BufferView OffsetBuffer() const { return m_offset.View(); }
    BufferView DarkBuffer() const { return m_dark.View(); }
    BufferView FlatReciprocalBuffer() const { return m_flatReciprocal.View(); }
    BufferView DefectMapBuffer() const { return m_defects.View(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int HotPixelCount() const { return m_flags.HotPixelCount; }
    bool IsMosaic() const { return m_flags.IsMosaic; }
    bool HasOffset() const { return m_flags.HasOffset; }
    bool HasDark() const { return m_flags.HasDark; }
    bool HasFlat() const { return m_flags.HasFlat; }
    bool HasDarkFlat() const { return m_flags.HasDarkFlat; }
    std::optional<double> DarkExposure() const { return m_darkExposure; }
    // The kernels::Calibrate bits of the masters that were given; the others are neutral on the device, and
    // stage 1 spares reading them.
    std::uint32_t GivenMasters() const { return m_given; }
    // Whether a defect map was given; without one the map on the device marks no pixel.
    bool HasDefectMap() const { return m_hasDefectMap; }

private:
    struct Preparation {
        int Width = 0;
        int Height = 0;
        Flags MasterFlags{};
        std::vector<std::string> Notes{};
        Prepared Buffers{};
        std::optional<double> DarkExposure;
    };
    static Preparation Prepare(int width, int height, const RawMasters& masters, const RawPreparation& preparation,
                               std::vector<std::string> notes);
    GpuCalibrationMasters(Accelerator& accelerator, Preparation preparation);
    // The prepared buffers, checked to hold one value per pixel or none; before anything is allocated.
    static const Prepared& CheckedMaster(const Preparation& preparation);

    int m_width;
    int m_height;
    Flags m_flags;
    std::optional<double> m_darkExposure;
    std::vector<std::string> m_notes;
    std::uint32_t m_given;
    bool m_hasDefectMap;
    DeviceBuffer m_offset;
    DeviceBuffer m_dark;
    DeviceBuffer m_flatReciprocal;
    DeviceBuffer m_defects;
};

} // namespace tarnwick
