// Stage 2: the plane smoothed by a separable 7-tap Gaussian, then every local maximum above the local sky measured
// on the unsmoothed plane and appended to the star list.

enum { SmoothReach = 3, SmoothTapCount = 2 * SmoothReach + 1 };

// Seven values weighted and summed in order: written out, as a compiler that keeps the loop waits on its counter
// between the multiplies and adds.
static inline float SmoothTaps(const float* values, __global const float* weights) {
    float sum = 0.0f;
    sum += values[0] * weights[0];
    sum += values[1] * weights[1];
    sum += values[2] * weights[2];
    sum += values[3] * weights[3];
    sum += values[4] * weights[4];
    sum += values[5] * weights[5];
    sum += values[6] * weights[6];
    return sum;
}

// The lanes' seven values weighted and summed in the same order, each lane as SmoothTaps sums one pixel; written out
// too, as PoCL kept the loop, with the taps in memory and each add waiting on the loop's counter.
static inline float8 SmoothTapLanes(const float8* values, __global const float* weights) {
    float8 sum = Floats8(0.0f);
    sum = sum + values[0] * weights[0];
    sum = sum + values[1] * weights[1];
    sum = sum + values[2] * weights[2];
    sum = sum + values[3] * weights[3];
    sum = sum + values[4] * weights[4];
    sum = sum + values[5] * weights[5];
    sum = sum + values[6] * weights[6];
    return sum;
}

// A plane value as the smoothing sees it: NaN counts as 0.
static inline float SmoothInput(float value) {
    return isnan(value) ? 0.0f : value;
}

static inline float8 SmoothInputLanes(float8 values) {
    return select(Floats8(0.0f), values, values == values);
}

// The lane vector from `first` on as the smoothing sees it.
static inline float8 SmoothInputAt(__global const float* first) {
    return SmoothInputLanes(vload8(0, first));
}

// Each item smooths SmoothLanes neighbouring pixels of a row along the row, columns clamped into the plane (edges
// repeated). Away from the edges the seven taps are seven reads of a lane vector, each one pixel further on; a
// processor's OpenCL runs them in its vector unit, where items that filled a tile in local memory and waited at a
// barrier ran one at a time. Items at a row's ends take their pixels one by one.
__kernel void GaussianHorizontalSharedKernel(__global const float* input, __global float* output,
                                             __global const float* weights, int width, int height) {
    const int x = (int)get_global_id(0) * SmoothLanes;
    const int y = (int)get_global_id(1);
    if (x >= width || y >= height) {
        return;
    }
    __global const float* row = input + y * width;
    if (x >= SmoothReach && x + SmoothLanes + SmoothReach <= width) {
        __global const float* first = row + x - SmoothReach;
        const float8 taps[SmoothTapCount] = {
            SmoothInputAt(first),     SmoothInputAt(first + 1), SmoothInputAt(first + 2), SmoothInputAt(first + 3),
            SmoothInputAt(first + 4), SmoothInputAt(first + 5), SmoothInputAt(first + 6)};
        vstore8(SmoothTapLanes(taps, weights), 0, output + y * width + x);
        return;
    }
    for (int l = 0; l < SmoothLanes && x + l < width; ++l) {
        float values[SmoothTapCount];
        for (int k = 0; k < SmoothTapCount; ++k) {
            values[k] = SmoothInput(row[clamp(x + l + k - SmoothReach, 0, width - 1)]);
        }
        output[y * width + x + l] = SmoothTaps(values, weights);
    }
}

// The same along columns, rows clamped into the plane: the taps are the lane vectors of seven rows.
__kernel void GaussianVerticalSharedKernel(__global const float* input, __global float* output,
                                           __global const float* weights, int width, int height) {
    const int x = (int)get_global_id(0) * SmoothLanes;
    const int y = (int)get_global_id(1);
    if (x >= width || y >= height) {
        return;
    }
    if (x + SmoothLanes <= width) {
        __global const float* column = input + x;
        const int last = height - 1;
        const float8 taps[SmoothTapCount] = {SmoothInputAt(column + clamp(y - 3, 0, last) * width),
                                             SmoothInputAt(column + clamp(y - 2, 0, last) * width),
                                             SmoothInputAt(column + clamp(y - 1, 0, last) * width),
                                             SmoothInputAt(column + clamp(y, 0, last) * width),
                                             SmoothInputAt(column + clamp(y + 1, 0, last) * width),
                                             SmoothInputAt(column + clamp(y + 2, 0, last) * width),
                                             SmoothInputAt(column + clamp(y + 3, 0, last) * width)};
        vstore8(SmoothTapLanes(taps, weights), 0, output + y * width + x);
        return;
    }
    for (int l = 0; x + l < width; ++l) {
        float values[SmoothTapCount];
        for (int k = 0; k < SmoothTapCount; ++k) {
            values[k] = SmoothInput(input[clamp(y + k - SmoothReach, 0, height - 1) * width + x + l]);
        }
        output[y * width + x + l] = SmoothTaps(values, weights);
    }
}

// Whether the pixel (x, y), whose smoothed value stands above the threshold, is a star: the maximum of its 5 x 5
// neighbourhood with enough support. A star is measured on the plane and appended through the counter.
static inline void MeasureCandidate(__global const float* plane, __global const float* smoothed, int x, int y,
                                    int width, float background, float spread, float thresholdSigma,
                                    float saturation, float apertureRadius, int minPixels,
                                    volatile __global uint* counter, __global GpuStar* stars, uint capacity) {
    const float value = smoothed[y * width + x];
    // An equal neighbour above or to the left wins, so two equal maxima side by side give one star.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            if (dx == 0 && dy == 0) {
                continue;
            }
            const float neighbour = smoothed[(y + dy) * width + x + dx];
            const bool later = dy > 0 || (dy == 0 && dx > 0);
            if (later ? neighbour > value : neighbour >= value) {
                return;
            }
        }
    }
    const float supportLevel = background + 0.85f * thresholdSigma * spread;
    int support = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            support += plane[(y + dy) * width + x + dx] > supportLevel ? 1 : 0;
        }
    }
    if (support < minPixels) {
        return;
    }
    const float floorLevel = 1.5f * spread;
    // The centre weighs each pixel by its light above the floor: sky pixels a little above it, scattered over the
    // whole disc, then count for almost nothing, where at their full value they pulled a faint star's centre about.
    // The star's size is that of its pixels above the detection threshold, as the processor's detector sizes the
    // region it finds, and a star with fewer such pixels than the smallest region is no star to register by.
    const float thresholdLevel = thresholdSigma * spread;
    float peak = 0.0f;
    double flux = 0.0;
    double centreFlux = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    int counted = 0;
    int bright = 0;
    for (int dy = -DetectDisc; dy <= DetectDisc; ++dy) {
        for (int dx = -DetectDisc; dx <= DetectDisc; ++dx) {
            if (dx * dx + dy * dy > DetectDiscSquared) {
                continue;
            }
            const float sample = plane[(y + dy) * width + x + dx];
            peak = LargerOf(peak, sample);
            const float above = sample - background;
            if (above > floorLevel) {
                flux += (double)above;
                ++counted;
                const double weight = (double)(above - floorLevel);
                centreFlux += weight;
                sumX += weight * (double)(x + dx);
                sumY += weight * (double)(y + dy);
            }
            bright += above > thresholdLevel ? 1 : 0;
        }
    }
    if (!(flux > 0.0) || !(centreFlux > 0.0) || counted < minPixels || bright < minPixels) {
        return;
    }
    const double centreX = sumX / centreFlux;
    const double centreY = sumY / centreFlux;
    const double apertureSquared = (double)apertureRadius * (double)apertureRadius;
    double apertureFlux = 0.0;
    double radiusSum = 0.0;
    double momentXX = 0.0;
    double momentYY = 0.0;
    double momentXY = 0.0;
    for (int dy = -DetectDisc; dy <= DetectDisc; ++dy) {
        for (int dx = -DetectDisc; dx <= DetectDisc; ++dx) {
            const float above = plane[(y + dy) * width + x + dx] - background;
            const double offsetX = (double)(x + dx) - centreX;
            const double offsetY = (double)(y + dy) - centreY;
            const double radiusSquared = offsetX * offsetX + offsetY * offsetY;
            if (radiusSquared <= apertureSquared) {
                apertureFlux += (double)above;
            }
            if (radiusSquared <= (double)DetectDiscSquared && above > floorLevel) {
                const double weight = (double)above;
                radiusSum += weight * sqrt(radiusSquared);
                momentXX += weight * offsetX * offsetX;
                momentYY += weight * offsetY * offsetY;
                momentXY += weight * offsetX * offsetY;
            }
        }
    }
    const double xx = momentXX / flux;
    const double yy = momentYY / flux;
    const double xy = momentXY / flux;
    const double mean = (xx + yy) / 2.0;
    const double halfDifference = (xx - yy) / 2.0;
    const double root = sqrt(LargerOfDouble(0.0, halfDifference * halfDifference + xy * xy));
    GpuStar star;
    star.X = centreX;
    star.Y = centreY;
    star.Flux = flux;
    star.SigmaMajor = (double)sqrt((float)LargerOfDouble(0.25, mean + root));
    star.SigmaMinor = (double)sqrt((float)LargerOfDouble(0.25, mean - root));
    star.Ellipticity = 1.0 - star.SigmaMinor / LargerOfDouble(1e-6, star.SigmaMajor);
    star.MeanRadius = LargerOfDouble(0.5, radiusSum / flux);
    star.Fwhm = 2.0 * sqrt((double)bright / M_PI);
    star.Background = (double)background;
    star.ApertureFlux = apertureFlux;
    star.Saturated = peak > saturation ? 1 : 0;
    const uint slot = atomic_inc(counter);
    if (slot < capacity) {
        stars[slot] = star;
    }
}

// The detection threshold of the pixels of a tile: its sky plus thresholdSigma times its noise.
static inline float DetectionLevel(__global const float* tileMedians, __global const float* tileNoise, int tile,
                                   float thresholdSigma) {
    return tileMedians[tile] + thresholdSigma * tileNoise[tile];
}

// One item per DetectLanes neighbouring pixels of a row. The threshold test, which nearly every pixel fails, runs
// for all lanes at once in vectors; only the lanes above it go on to the neighbourhood and the measurement, one by
// one. An item per pixel, most of them leaving at once, ran the items one at a time on a processor's OpenCL.
__kernel void DetectAndExtractStarsKernel(__global const float* plane, __global const float* smoothed,
                                          __global const float* tileMedians, __global const float* tileNoise,
                                          int tileCols, int tileRows, int tileSize, int width, int height,
                                          float thresholdSigma, float saturation, float apertureRadius,
                                          int minPixels, volatile __global uint* counter, __global GpuStar* stars,
                                          uint capacity) {
    const int x = (int)get_global_id(0) * DetectLanes;
    const int y = (int)get_global_id(1);
    const int first = max(x, (int)DetectMargin);
    const int end = min(x + (int)DetectLanes, width - DetectMargin);
    if (y < DetectMargin || y >= height - DetectMargin || first >= end) {
        return;
    }
    // An item that reaches this far ends 3 or more pixels before the row's end (the margin is wider than an item),
    // so its eight smoothed values are one read; only its lanes' tiles may differ.
    const int tileRow = min(y / tileSize, tileRows - 1) * tileCols;
    const int firstTile = tileRow + min(first / tileSize, tileCols - 1);
    const int lastTile = tileRow + min((end - 1) / tileSize, tileCols - 1);
    const float8 values = vload8(0, smoothed + y * width + x);
    int8 above;
    if (firstTile == lastTile) {
        above = values > DetectionLevel(tileMedians, tileNoise, firstTile, thresholdSigma);
    } else {
        float levels[DetectLanes];
        for (int l = 0; l < DetectLanes; ++l) {
            const int tile = tileRow + min(clamp(x + l, first, end - 1) / tileSize, tileCols - 1);
            levels[l] = DetectionLevel(tileMedians, tileNoise, tile, thresholdSigma);
        }
        above = values > vload8(0, levels);
    }
    if (!any(above)) {
        return;
    }
    int marks[DetectLanes];
    vstore8(above, 0, marks);
    for (int column = first; column < end; ++column) {
        if (marks[column - x] != 0) {
            const int tile = tileRow + min(column / tileSize, tileCols - 1);
            MeasureCandidate(plane, smoothed, column, y, width, tileMedians[tile], tileNoise[tile], thresholdSigma,
                             saturation, apertureRadius, minPixels, counter, stars, capacity);
        }
    }
}
