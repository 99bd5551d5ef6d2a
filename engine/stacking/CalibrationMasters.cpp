#include "stacking/CalibrationMasters.h"

#include "common/FloatLanes.h"
#include "common/NanOrder.h"
#include "common/ReaderErrors.h"
#include "measure/Stats.h"
#include "pictures/FitsReader.h"
#include "stackrecords/DarkDefects.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr double UnitRangeLimit = 1.5;
constexpr double FullScale = 65535;
constexpr int CentralStep = 4;
constexpr int MosaicNeighbourStep = 2;

bool FloatSamples(const FitsImage& image) {
    const auto bitpix = image.Get({"BITPIX"});
    return bitpix && !bitpix->empty() && bitpix->front() == '-';
}

// The mean of the two middle values for an even count, the middle one for an odd count.
float MedianOfFew(std::array<float, 8>& values, int count) {
    // An insertion sort: at most eight values.
    for (int i = 1; i < count; ++i) {
        const float value = values[i];
        int j = i;
        for (; j > 0 && NanOrder::Less(value, values[j - 1]); --j) {
            values[j] = values[j - 1];
        }
        values[j] = value;
    }
    if (count % 2 == 1) {
        return values[count / 2];
    }
    return (values[count / 2 - 1] + values[count / 2]) * 0.5f;
}

// row = (in - dark) / flat over one row (`in` may be the row itself), either master absent, eight samples at a time;
// compiled for AVX2 and for any x86-64, the copy chosen when the program loads. Vector and scalar steps round alike.
[[gnu::target_clones("avx2", "default")]] void SubtractAndDivide(const float* in, float* row, const float* dark,
                                                                 const float* flat, int width) {
    constexpr int Lanes = 8;
    int x = 0;
    if (dark && flat) {
        for (; x + Lanes <= width; x += Lanes) {
            *FloatsAt(row + x) = (*FloatsAt(in + x) - *FloatsAt(dark + x)) / *FloatsAt(flat + x);
        }
        for (; x < width; ++x) {
            row[x] = (in[x] - dark[x]) / flat[x];
        }
    } else if (dark) {
        for (; x + Lanes <= width; x += Lanes) {
            *FloatsAt(row + x) = *FloatsAt(in + x) - *FloatsAt(dark + x);
        }
        for (; x < width; ++x) {
            row[x] = in[x] - dark[x];
        }
    } else {
        for (; x + Lanes <= width; x += Lanes) {
            *FloatsAt(row + x) = *FloatsAt(in + x) / *FloatsAt(flat + x);
        }
        for (; x < width; ++x) {
            row[x] = in[x] / flat[x];
        }
    }
}

// The first column from x on whose mask byte is set, or width. Hot pixels are a few in millions, so the mask is
// skipped 32 bytes at a time.
int NextHot(const std::uint8_t* mask, int x, int width) {
    constexpr int Block = 4 * sizeof(std::uint64_t);
    for (; x + Block <= width; x += Block) {
        std::uint64_t words[4];
        std::memcpy(words, mask + x, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) != 0) {
            break;
        }
    }
    for (; x < width && !mask[x]; ++x) {
    }
    return x;
}

// The hot pixels of rows firstRow ... endRow - 1, as sample indices.
void CollectHot(const std::uint8_t* mask, int width, int firstRow, int endRow, std::vector<std::size_t>& hot) {
    for (int y = firstRow; y < endRow; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = NextHot(mask + start, 0, width); x < width; x = NextHot(mask + start, x + 1, width)) {
            hot.push_back(start + static_cast<std::size_t>(x));
        }
    }
}

// Replaces the given hot pixels by the median of their sound neighbours `step` away, on the calling thread. Only hot
// pixels are written and only sound ones read, so the pixels may be filled in any order, on any thread.
void FillHotSerial(std::span<float> frame, int width, int height, const std::uint8_t* mask, int step,
                   std::span<const std::size_t> hot) {
    for (const std::size_t index : hot) {
        const int y = static_cast<int>(index / static_cast<std::size_t>(width));
        const int x = static_cast<int>(index % static_cast<std::size_t>(width));
        std::array<float, 8> values{};
        int count = 0;
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                const int nx = x + i * step;
                const int ny = y + j * step;
                if ((i == 0 && j == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height) {
                    continue;
                }
                const std::size_t at = static_cast<std::size_t>(ny) * static_cast<std::size_t>(width) + nx;
                if (!mask[at]) {
                    values[count++] = frame[at];
                }
            }
        }
        if (count > 0) {
            frame[index] = MedianOfFew(values, count);
        }
    }
}

// FillHotSerial over a whole frame's hot pixels, in parallel.
void FillHot(std::span<float> frame, int width, int height, const std::uint8_t* mask, int step,
             std::span<const std::size_t> hot) {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, hot.size()),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          FillHotSerial(frame, width, height, mask, step, hot.subspan(range.begin(), range.size()));
                      });
}

// The hot pixels gathered from the chunks of a parallel loop, in no particular order.
std::vector<std::size_t> Gathered(tbb::enumerable_thread_specific<std::vector<std::size_t>>& chunks) {
    std::vector<std::size_t> all;
    for (const auto& chunk : chunks) {
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
}

} // namespace

std::string CalibrationMasters::Raw::ToString() const {
    return fmt::format("Raw {{ Data = {} samples, Width = {}, Height = {}, Mosaic = {}, Image = {} }}",
                       Data ? Data->size() : 0, Width, Height, Mosaic, Image ? "picture" : "none");
}

CalibrationMasters::Raw CalibrationMasters::Open(const std::filesystem::path& path) {
    auto picture = std::make_shared<FitsImage>(FitsReader::Read(path));
    Raw raw;
    if (!picture->Raw.empty() && picture->RawWidth > 0) {
        raw.Width = picture->RawWidth;
        raw.Height = static_cast<int>(picture->Raw.size() / static_cast<std::size_t>(picture->RawWidth));
        raw.Mosaic = true;
        raw.Data = std::make_shared<const FloatBuffer>(std::move(picture->Raw));
        picture->Raw = FloatBuffer();
    } else {
        raw.Width = picture->Width;
        raw.Height = picture->Height;
        raw.Data = std::make_shared<const FloatBuffer>(std::move(picture->Data));
        picture->Data = FloatBuffer();
    }
    raw.Image = std::move(picture);
    return raw;
}

SampleRange CalibrationMasters::RangeOf(const FitsImage& light) {
    if (!FloatSamples(light)) {
        return SampleRange::Adu;
    }
    const bool mosaic = !light.Raw.empty() && light.RawWidth > 0;
    const std::span<const float> pixels = mosaic ? std::span<const float>(light.Raw) : light.Data;
    const int width = mosaic ? light.RawWidth : light.Width;
    const int height = mosaic ? static_cast<int>(light.Raw.size() / static_cast<std::size_t>(width)) : light.Height;
    return CentralMedian(pixels, width, height) <= UnitRangeLimit ? SampleRange::Unit : SampleRange::Adu;
}

SampleRange CalibrationMasters::RangeOf(const Raw& master) {
    if (!master.Image || !FloatSamples(*master.Image) || !master.Data ||
        CentralMedian(*master.Data, master.Width, master.Height) > UnitRangeLimit) {
        return SampleRange::Adu;
    }
    const bool anyAbove = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, master.Data->size()), false,
        [&](const tbb::blocked_range<std::size_t>& range, bool found) {
            for (std::size_t i = range.begin(); i != range.end() && !found; ++i) {
                const float value = (*master.Data)[i];
                found = std::isfinite(value) && value > UnitRangeLimit;
            }
            return found;
        },
        [](bool a, bool b) { return a || b; });
    return anyAbove ? SampleRange::Adu : SampleRange::Unit;
}

double CalibrationMasters::ToAduScale(const Raw& master, SampleRange lights) {
    const SampleRange own = RangeOf(master);
    if (own == lights) {
        return 1;
    }
    return own == SampleRange::Unit ? FullScale : 1 / FullScale;
}

FloatBuffer CalibrationMasters::Scaled(std::span<const float> pixels, double factor) {
    FloatBuffer scaled(pixels.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels.size()), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i != r.end(); ++i) {
            scaled[i] = static_cast<float>(pixels[i] * factor);
        }
    });
    return scaled;
}

double CalibrationMasters::CentralMedian(std::span<const float> pixels, int width, int height) {
    std::vector<float> samples = Stats::CentralSamples(pixels, width, height, CentralStep, true);
    return Stats::UpperMedian(samples);
}

std::vector<double> CalibrationMasters::PositionMedians(std::span<const float> pixels, int width, int height,
                                                        bool mosaic) {
    if (!mosaic) {
        return {CentralMedian(pixels, width, height)};
    }
    std::array<std::vector<float>, 4> lists;
    for (int y = 2 * (height / 8); y < 3 * height / 4; y += CentralStep) {
        for (int x = 2 * (width / 8); x < 3 * width / 4; x += CentralStep) {
            for (int p = 0; p < 4; ++p) {
                const int row = y + p / 2;
                const int column = x + p % 2;
                if (row >= height || column >= width) {
                    continue;
                }
                const float value = pixels[static_cast<std::size_t>(row) * width + column];
                if (!std::isnan(value)) {
                    lists[p].push_back(value);
                }
            }
        }
    }
    std::vector<double> medians;
    for (auto& list : lists) {
        medians.push_back(Stats::UpperMedian(list));
    }
    return medians;
}

std::shared_ptr<const std::vector<std::uint8_t>> CalibrationMasters::FindDefects(std::span<const float> dark, int width,
                                                                                 int height, double sigmaFloor,
                                                                                 std::vector<std::string>& notes,
                                                                                 const NumberCulture& culture) {
    DarkDefects found = DarkDefects::Find(dark, width, height, sigmaFloor);
    notes.push_back(fmt::format("dark: {} hot pixels (above {} ADU over the median) replaced from their neighbours",
                                found.Count, culture.Format(found.Limit, "0.#")));
    if (found.Count == 0) {
        return nullptr;
    }
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(found.Mask));
}

void CalibrationMasters::CheckFrame(std::span<const float> frame, int width, int height) const {
    if ((Width != 0 && width != Width) || (Height != 0 && height != Height)) {
        throw InvalidDataException(
            fmt::format("The frame is {}x{} but the masters are {}x{}.", width, height, Width, Height));
    }
    if (width < 0 || height < 0 || frame.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument(fmt::format("A {}x{} frame needs {} samples, not {}.", width, height,
                                                static_cast<long long>(width) * height, frame.size()));
    }
}

void CalibrationMasters::Apply(std::span<float> frame, int width, int height) const {
    CheckFrame(frame, width, height);
    if (!Dark && !Flat) {
        return;
    }
    const float* dark = Dark ? Dark->data() : nullptr;
    const float* flat = Flat ? Flat->data() : nullptr;
    const std::uint8_t* mask = Defects ? Defects->data() : nullptr;
    // The hot pixels are found while their rows are calibrated (the mask is read once, beside the frame), and
    // filled when every row is done, since a fill reads the rows around it.
    tbb::enumerable_thread_specific<std::vector<std::size_t>> hot;
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            SubtractAndDivide(frame.data() + start, frame.data() + start, dark ? dark + start : nullptr,
                              flat ? flat + start : nullptr, width);
        }
        if (mask) {
            CollectHot(mask, width, rows.begin(), rows.end(), hot.local());
        }
    });
    if (mask) {
        FillHot(frame, width, height, mask, Mosaic ? MosaicNeighbourStep : 1, Gathered(hot));
    }
}

void CalibrationMasters::CalibrateRows(std::span<const float> frame, int width, int height, int outTop, int firstRow,
                                       int endRow, std::span<float> out) const {
    assert(0 <= outTop && outTop <= firstRow && firstRow <= endRow && endRow <= height);
    const std::size_t rowLength = static_cast<std::size_t>(width);
    const auto rows = [rowLength](int count) { return static_cast<std::size_t>(count) * rowLength; };
    assert(out.size() >= rows(endRow - outTop));
    const std::size_t first = rows(firstRow);
    float* into = out.data() + rows(firstRow - outTop);
    if (!Dark && !Flat) {
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(first), rows(endRow - firstRow), into);
        return;
    }
    const float* dark = Dark ? Dark->data() + first : nullptr;
    const float* flat = Flat ? Flat->data() + first : nullptr;
    for (int y = 0; y < endRow - firstRow; ++y) {
        const std::size_t start = rows(y);
        SubtractAndDivide(frame.data() + first + start, into + start, dark ? dark + start : nullptr,
                          flat ? flat + start : nullptr, width);
    }
    if (!Defects) {
        return;
    }
    // A hot pixel is filled only where its neighbours `step` rows away are in `out` or beyond the frame's edge,
    // so that the rows kept here hold what Apply leaves in them. Within `out` its edge rows are the picture's
    // edges only where they are the frame's.
    const int step = UnfilledRows();
    const int fillFirst = std::max(outTop == 0 ? 0 : outTop + step, firstRow - step);
    const int fillEnd = endRow == height ? height : endRow - step;
    if (fillFirst >= fillEnd) {
        return;
    }
    const std::uint8_t* mask = Defects->data() + rows(outTop);
    std::vector<std::size_t> hot;
    CollectHot(mask, width, fillFirst - outTop, fillEnd - outTop, hot);
    // On the calling thread: a caller's parallel loop over bands may keep scratch for each of its threads, which a
    // nested parallel loop could hand to another band while this one still works in it.
    FillHotSerial(out.first(rows(endRow - outTop)), width, endRow - outTop, mask, step, hot);
}

int CalibrationMasters::UnfilledRows() const {
    if (!Defects) {
        return 0;
    }
    return Mosaic ? MosaicNeighbourStep : 1;
}

} // namespace halvorn
