#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace halvorn::testing {

// Generated frames of known truth written as FITS files with a "truth.json" beside them, so that calibration,
// registration and stacking can be checked from outside: a single field, a night's session of lights, or a set of
// calibration masters. Everything follows from the seed.

// What every generated light shares.
struct SynthLight {
    int Width = 512; // of the generated grid (the mosaic for a Bayer frame), pixels
    int Height = 512;
    std::uint64_t Seed = 1;
    bool Float = false;                 // 32-bit float samples instead of 16-bit integers
    std::optional<std::string> Bayer{}; // a mosaic with this pattern ("RGGB", ...)
    double Sky = 1000;                  // counts at the centre
    double GradientX = 0;               // sky change per column, counts
    double GradientY = 0;               // per row
    double Noise = 10;                  // read noise, counts
    int Stars = 80;
    double Fwhm = 3;       // pixels of the grid
    double MinFlux = 2000; // star fluxes are spread evenly in log between these, counts
    double MaxFlux = 60000;
    double ExposureSec = 60;
};

// A patch of generated sky the session's stars come from, so that its frames can be plate-solved: frame 0 is a
// 4″/px view centred on (RaDeg, DecDeg), north up, and a star database of the patch is written to Database.
struct SynthSky {
    double RaDeg = 192.7775;
    double DecDeg = 41.1168;
    std::filesystem::path Database;
};

// A session: frame 0 is the reference; the others are turned, shifted and scaled a little from it and their stars
// brightened or dimmed, and odd frames can be asked for.
struct SynthSession {
    SynthLight Light;
    int Frames = 8;
    double ShiftPx = 6;          // largest shift from frame 0, grid pixels
    double RotationDeg = 0.5;    // largest turn
    double ScaleJitter = 0.001;  // largest departure of the scale from 1
    double FluxJitter = 0.05;    // largest departure of the star flux scale from 1
    bool DimmedFrame = false;    // one frame whose stars are dimmed (clouds)
    double DimmedShare = 0.2;    // the dimmed frame's star flux over its sound flux
    bool OtherSizeFrame = false; // one frame of another size
    bool UnreadableFile = false; // one file that is not a picture
    bool Trail = false;          // one frame whose stars trail
    // One sound frame (frame 1) crossed by a satellite: a straight line of this peak level above the sky, counts,
    // from the grid's left edge to its right edge (0: none).
    double SatelliteLevel = 0;
    std::optional<SynthSky> Sky{}; // without it the stars are strewn at random and no catalogue knows them
};

// Calibration masters: a dark with hot pixels, a bias, a flat with vignetting and dust, a dark flat.
struct SynthMasters {
    int Width = 512;
    int Height = 512;
    std::uint64_t Seed = 1;
    bool Float = false;
    std::optional<std::string> Bayer{};
    double BiasLevel = 100; // counts
    double Noise = 3;       // counts
    double DarkExposureSec = 300;
    double DarkCurrent = 0.2; // counts per second
    int HotPixels = 40;
    double HotLevel = 20000;  // counts
    double FlatLevel = 20000; // counts at the centre
    double FlatExposureSec = 2;
    double Vignetting = 0.3; // the share of light lost in the corners
    int Dust = 3;            // dark rings on the flat
};

// Each writes its files into `folder` (made when missing) with "truth.json", and returns the truth.
nlohmann::ordered_json WriteSynthField(const std::filesystem::path& folder, const SynthLight& light);
nlohmann::ordered_json WriteSynthSession(const std::filesystem::path& folder, const SynthSession& session);
nlohmann::ordered_json WriteSynthMasters(const std::filesystem::path& folder, const SynthMasters& masters);

} // namespace halvorn::testing
