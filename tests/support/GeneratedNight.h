#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace halvorn::testing {

// One exposure of a generated night: the same field of 70 stars on a 384 x 384 16-bit frame, dithered a little
// from exposure to exposure, with what differs between exposures as settings. Taken 5 minutes after the exposure
// before it, from 22:00 on 2026-03-14, with the camera "Cam" at 0.78 arcseconds per pixel, of "M 42" through the
// filter "L" for 300 s.
struct NightExposure {
    int Index = 0;                              // its place in the night: the time, the dither and the noise
    double Fwhm = 3.5;                          // pixels
    double Elongation = 1;                      // major over minor axis
    double Transparency = 1;                    // share of the starlight that comes through
    double Sky = 800;                           // counts
    std::map<std::string, std::string> Cards{}; // header cards added or replaced
};

// Writes the exposure as a FITS file.
void WriteNightExposure(const std::filesystem::path& path, const NightExposure& exposure);

} // namespace halvorn::testing
