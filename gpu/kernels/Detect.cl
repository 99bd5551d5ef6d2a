// Stage 2: the plane smoothed by a separable 7-tap Gaussian, then every local maximum above the local sky measured
// on the unsmoothed plane and appended to the star list.

enum { SmoothGroup = 16, SmoothReach = 3, SmoothSpan = SmoothGroup + 2 * SmoothReach };
enum { DetectMargin = 10, DetectDisc = 7, DetectDiscSquared = 49 };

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

// Each 16 x 16 group loads its rows with 3 columns either side (edges repeated, NaN as 0) and filters along rows.
__kernel void GaussianHorizontalSharedKernel(__global const float* input, __global float* output,
                                             __global const float* weights, int width, int height) {
    __local float tile[SmoothGroup * SmoothSpan];
    const int localX = (int)get_local_id(0);
    const int localY = (int)get_local_id(1);
    const int originX = (int)get_group_id(0) * SmoothGroup - SmoothReach;
    const int originY = (int)get_group_id(1) * SmoothGroup;
    // By rows and columns of the tile: a cell's place needs no division, which vector units lack.
    for (int tileRow = FirstTileCell(localY, SmoothGroup); tileRow < SmoothGroup; tileRow += TileCellStep(SmoothGroup)) {
        const int sourceRow = clamp(originY + tileRow, 0, height - 1) * width;
        for (int tileColumn = FirstTileCell(localX, SmoothSpan); tileColumn < SmoothSpan;
             tileColumn += TileCellStep(SmoothGroup)) {
            const float value = input[sourceRow + clamp(originX + tileColumn, 0, width - 1)];
            tile[tileRow * SmoothSpan + tileColumn] = isnan(value) ? 0.0f : value;
        }
    }
    WaitForTile();
    const int x = (int)get_global_id(0);
    const int y = (int)get_global_id(1);
    if (x >= width || y >= height) {
        return;
    }
    const int at = localY * SmoothSpan + localX;
    const float values[2 * SmoothReach + 1] = {tile[at],     tile[at + 1], tile[at + 2], tile[at + 3],
                                               tile[at + 4], tile[at + 5], tile[at + 6]};
    output[y * width + x] = SmoothTaps(values, weights);
}

// The same along columns, from a tile of the group's columns with 3 rows above and below.
__kernel void GaussianVerticalSharedKernel(__global const float* input, __global float* output,
                                           __global const float* weights, int width, int height) {
    __local float tile[SmoothSpan * SmoothGroup];
    const int localX = (int)get_local_id(0);
    const int localY = (int)get_local_id(1);
    const int originX = (int)get_group_id(0) * SmoothGroup;
    const int originY = (int)get_group_id(1) * SmoothGroup - SmoothReach;
    for (int tileRow = FirstTileCell(localY, SmoothSpan); tileRow < SmoothSpan; tileRow += TileCellStep(SmoothGroup)) {
        const int sourceRow = clamp(originY + tileRow, 0, height - 1) * width;
        for (int tileColumn = FirstTileCell(localX, SmoothGroup); tileColumn < SmoothGroup;
             tileColumn += TileCellStep(SmoothGroup)) {
            const float value = input[sourceRow + clamp(originX + tileColumn, 0, width - 1)];
            tile[tileRow * SmoothGroup + tileColumn] = isnan(value) ? 0.0f : value;
        }
    }
    WaitForTile();
    const int x = (int)get_global_id(0);
    const int y = (int)get_global_id(1);
    if (x >= width || y >= height) {
        return;
    }
    const int at = localY * SmoothGroup + localX;
    const int row = SmoothGroup;
    const float values[2 * SmoothReach + 1] = {tile[at],           tile[at + row],     tile[at + 2 * row],
                                               tile[at + 3 * row], tile[at + 4 * row], tile[at + 5 * row],
                                               tile[at + 6 * row]};
    output[y * width + x] = SmoothTaps(values, weights);
}

// One item per pixel of the plane; a star found is measured here and appended through the counter.
__kernel void DetectAndExtractStarsKernel(__global const float* plane, __global const float* smoothed,
                                          __global const float* tileMedians, __global const float* tileNoise,
                                          int tileCols, int tileRows, int tileSize, int width, int height,
                                          float thresholdSigma, float saturation, float apertureRadius,
                                          int minPixels, volatile __global uint* counter, __global GpuStar* stars,
                                          uint capacity) {
    const int x = (int)get_global_id(0);
    const int y = (int)get_global_id(1);
    if (x < DetectMargin || y < DetectMargin || x >= width - DetectMargin || y >= height - DetectMargin) {
        return;
    }
    const int tile = min(y / tileSize, tileRows - 1) * tileCols + min(x / tileSize, tileCols - 1);
    const float background = tileMedians[tile];
    const float spread = tileNoise[tile];
    const float value = smoothed[y * width + x];
    if (!(value > background + thresholdSigma * spread)) {
        return;
    }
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
    float peak = 0.0f;
    double flux = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    int counted = 0;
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
                sumX += (double)above * (double)(x + dx);
                sumY += (double)above * (double)(y + dy);
                ++counted;
            }
        }
    }
    if (!(flux > 0.0) || counted < minPixels) {
        return;
    }
    const double centreX = sumX / flux;
    const double centreY = sumY / flux;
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
    star.Fwhm = 2.0 * star.MeanRadius;
    star.Background = (double)background;
    star.ApertureFlux = apertureFlux;
    star.Saturated = peak > saturation ? 1 : 0;
    const uint slot = atomic_inc(counter);
    if (slot < capacity) {
        stars[slot] = star;
    }
}
