#pragma once

#include "measure/Star.h"

#include <span>

namespace halvorn {

class FitsImage;

// Aperture photometry of a frame's stars: the light inside a circle of 2.5 star sizes less the sky read from the
// median of a ring further out. The session's transparency check compares these fluxes between frames.
struct Photometry {
    // Writes every star's ApFlux: the aperture flux when it is positive, else NaN. Saturated stars, stars whose
    // ring reaches past the picture's edge and stars with fewer than 20 ring pixels get NaN. With fwhm (the frame's
    // star size in pixels) not above 0 the stars are left as they are. Runs in parallel over the stars; each star
    // is written by one worker only, and the result never depends on the number of threads.
    static void Measure(const FitsImage& image, std::span<Star> stars, double fwhm);
};

} // namespace halvorn
