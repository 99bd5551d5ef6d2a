/*
 * Turns up to four master files into the one offset frame, normalised flat and defect mask that
 * Apply and CalibrateRows use on each light. Run opens the files, checks that they agree in size
 * and kind, settles what is subtracted from the lights, and then prepares the flat. Each step
 * writes its pixels, flags and notes into one shared result, and later steps read what earlier
 * ones left there, so the dark has to be handled before the flat. A failure at any step throws,
 * and the partly built result is dropped.
 */
#include "stacking/CalibrationMasters.h"

#include "common/EchoedText.h"
#include "common/ReaderErrors.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>
#include <exception>
#include <functional>
#include <string_view>

namespace halvorn {

namespace {

// Exposures this close count as equal: a 300 s dark is used unscaled for lights of 300.5 s, but
// scaled for 301 s.
constexpr double ExposureToleranceSec = 0.5;
// Guards the division in LoadDark: when dark and dark flat have nearly the same exposure, their
// difference cannot serve as a divisor.
constexpr double DarkFlatExposureToleranceSec = 0.1;
// Bounds the correction: no light pixel is multiplied by more than 4.
constexpr float LeastFlat = 0.25f;
// Has to equal the factor ToAduScale uses, since the noise floor and the text of the factor are
// derived from it.
constexpr double FullScale = 65535;
// The hot-pixel noise floor, in ADU.
constexpr double LeastDarkSigmaAdu = 0.5;

// Needs Image to be set, as CalibrationMasters::Open leaves it. An absent exposure turns dark
// scaling off, or counts as 0 s for a dark flat.
std::optional<double> ExposureOf(const CalibrationMasters::Raw& master) {
    return master.Image->GetDouble({"EXPTIME", "EXPOSURE", "LIVETIME"});
}

// Every pixel of `pixels` replaced by what `combine` makes of it and the matching pixel of `other`.
void CombineInPlace(FloatBuffer& pixels, std::span<const float> other,
                    const std::function<float(float, float)>& combine) {
    // Only the length of `pixels` bounds the loop, so `other` must be at least as long. `combine`
    // runs on several threads at once and must not change shared state.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels.size()), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i != r.end(); ++i) {
            pixels[i] = combine(pixels[i], other[i]);
        }
    });
}

// The factor as the dark note writes it: 65535, or 1/65535 for a master brought down to 0 ... 1 lights.
std::string FactorText(double factor, const NumberCulture& culture) {
    // Formatted with "0", a factor of 1/65535 would read as 0, hence the fraction.
    return factor < 1 ? fmt::format("1/{}", culture.Format(FullScale, "0")) : culture.Format(factor, "0");
}

// Everything Load works out, built up step by step and handed out whole at the end.
class Loader {
public:
    Loader(SampleRange lights, const NumberCulture& culture) : m_lights(lights), m_culture(culture) {}

    // Good for one call per Loader, because the result is moved out at the end.
    CalibrationMasters Run(const std::optional<std::filesystem::path>& darkPath,
                           const std::optional<std::filesystem::path>& biasPath,
                           const std::optional<std::filesystem::path>& flatPath, std::optional<double> lightExposure,
                           const std::optional<std::filesystem::path>& darkFlatPath) {
        const std::optional<CalibrationMasters::Raw> dark = Open(darkPath, "dark");
        const std::optional<CalibrationMasters::Raw> bias = Open(biasPath, "bias");
        const std::optional<CalibrationMasters::Raw> flat = Open(flatPath, "flat");
        const std::optional<CalibrationMasters::Raw> darkFlat = Open(darkFlatPath, "dark flat");
        if (!dark && !bias && !flat && !darkFlat) {
            m_result.Notes.push_back("no masters");
            // A member is not moved implicitly on return; without std::move the whole result would
            // be copied.
            return std::move(m_result);
        }
        // Comes before any pixel work, because the later steps index every master by the one
        // common width and height.
        CheckSizes({&dark, &bias, &flat, &darkFlat});
        m_result.HasDark = dark.has_value();
        m_result.HasBias = bias.has_value();
        m_result.HasDarkFlat = darkFlat.has_value();
        if (m_result.Mosaic) {
            Note("masters are raw color mosaics: applied before the colors are separated");
        }
        // Only one frame can be subtracted from the lights: the dark, else the bias, else the dark
        // flat. Hot pixels are looked for in a dark alone. A bias or dark flat used here can still
        // be subtracted from the flat below, since the flat carries an offset of its own.
        if (dark) {
            LoadDark(*dark, bias, darkFlat, lightExposure);
        } else if (bias) {
            m_result.Dark = std::make_shared<const FloatBuffer>(InLightUnits(*bias));
            m_result.BiasUsed = true;
            Note("bias: subtracted (no dark given)");
        } else if (darkFlat) {
            m_result.Dark = std::make_shared<const FloatBuffer>(InLightUnits(*darkFlat));
            m_result.DarkFlatUsed = true;
            Note("dark flat: subtracted from lights (no dark or bias given)");
        }
        // Runs after the dark so that AddDefects can join the flat's broken pixels to the hot
        // pixels already found.
        if (flat) {
            LoadFlat(*flat, bias, darkFlat);
        }
        // LoadFlat uses a dark flat whenever there is one, so this note appears only when no flat
        // was given.
        if (darkFlat && !m_result.DarkFlatUsed) {
            Note("dark flat: not subtracted (no flat given, and the dark or bias already covers the lights)");
        }
        return std::move(m_result);
    }

private:
    void Note(std::string text) { m_result.Notes.push_back(std::move(text)); }

    // The master, if one is given. A reader's refusal (an empty file, a damaged header) names the master and its
    // file, keeping its kind; a file system error names the file already.
    static std::optional<CalibrationMasters::Raw> Open(const std::optional<std::filesystem::path>& path,
                                                       std::string_view kind) {
        if (!path) {
            return std::nullopt;
        }
        const auto refusal = [&](const std::exception& error) {
            return fmt::format("The {} master {} could not be read: {}", kind, EchoedPath(*path), error.what());
        };
        try {
            return CalibrationMasters::Open(*path);
        } catch (const InvalidDataException& error) {
            // The reader's exception stays nested inside the new one. The two handlers differ only
            // in the type they throw, so callers that tell the kinds apart still can; other
            // exceptions pass through untouched.
            std::throw_with_nested(InvalidDataException(refusal(error)));
        } catch (const NotSupportedException& error) {
            std::throw_with_nested(NotSupportedException(refusal(error)));
        }
    }

    // Joins pixels to the defects filled from their neighbours (the dark's hot pixels, when there are any).
    void AddDefects(std::vector<std::uint8_t> mask) {
        // The dark's mask is shared and const, so it is merged into the new mask, which then takes
        // its place. Both must cover the same frame, as the loop is bounded by the new mask alone.
        if (m_result.Defects) {
            const std::vector<std::uint8_t>& hot = *m_result.Defects;
            for (std::size_t i = 0; i < mask.size(); ++i) {
                mask[i] = static_cast<std::uint8_t>(mask[i] | hot[i]);
            }
        }
        m_result.Defects = std::make_shared<const std::vector<std::uint8_t>>(std::move(mask));
    }

    std::string Seconds(double value) const { return m_culture.Format(value, "0.#"); }

    // Returns a new buffer even when the factor is 1, so callers may overwrite it without touching
    // the master. Units are judged per master: with lights in ADU, a bias sample of 0.01 in a 0-1
    // file becomes 655.35 while an ADU dark stays as it is.
    FloatBuffer InLightUnits(const CalibrationMasters::Raw& master) const {
        return CalibrationMasters::Scaled(*master.Data, CalibrationMasters::ToAduScale(master, m_lights));
    }

    // Compares each master present with the first one present, then records that one's size and
    // kind in the result. At least one must be present, or `reference` is still null at the end;
    // Run returns early in that case.
    void CheckSizes(std::initializer_list<const std::optional<CalibrationMasters::Raw>*> masters) {
        const CalibrationMasters::Raw* reference = nullptr;
        for (const auto* master : masters) {
            if (!master->has_value()) {
                continue;
            }
            const CalibrationMasters::Raw& raw = **master;
            if (!reference) {
                reference = &raw;
                continue;
            }
            if (raw.Width != reference->Width || raw.Height != reference->Height) {
                throw InvalidDataException(fmt::format("The masters differ in size ({}x{} against {}x{}).", raw.Width,
                                                       raw.Height, reference->Width, reference->Height));
            }
            if (raw.Mosaic != reference->Mosaic) {
                throw InvalidDataException("The masters mix a color mosaic with a mono frame.");
            }
        }
        m_result.Width = reference->Width;
        m_result.Height = reference->Height;
        m_result.Mosaic = reference->Mosaic;
    }

    void LoadDark(const CalibrationMasters::Raw& master, const std::optional<CalibrationMasters::Raw>& bias,
                  const std::optional<CalibrationMasters::Raw>& darkFlat, std::optional<double> lightExposure) {
        const double factor = CalibrationMasters::ToAduScale(master, m_lights);
        FloatBuffer dark = CalibrationMasters::Scaled(*master.Data, factor);
        if (factor != 1) {
            Note(fmt::format("dark: float master in 0-1 scaled to ADU (x{})", FactorText(factor, m_culture)));
        }
        const std::optional<double> darkExposure = ExposureOf(master);
        // Both exposures must be known and positive, which also keeps the divisions by the dark's
        // exposure below from dividing by zero.
        const bool scaling = darkExposure && *darkExposure > 0 && lightExposure && *lightExposure > 0 &&
                             std::abs(*darkExposure - *lightExposure) > ExposureToleranceSec;
        if (scaling && bias) {
            // Only the part above the bias grows with exposure, so only that part is scaled. For a
            // 300 s dark and 120 s lights k is 0.4, and a dark sample of 600 over a bias of 500
            // becomes 500 + 0.4 x 100 = 540.
            const double k = *lightExposure / *darkExposure;
            const FloatBuffer offset = InLightUnits(*bias);
            CombineInPlace(dark, offset, [k](float d, float b) { return static_cast<float>(b + k * (d - b)); });
            m_result.BiasUsed = true;
            Note(fmt::format("dark: {} s scaled to the lights' {} s (x{}) on the bias", Seconds(*darkExposure),
                             Seconds(*lightExposure), m_culture.Format(k, "0.###")));
        } else if (scaling && darkFlat) {
            const FloatBuffer offset = InLightUnits(*darkFlat);
            // A dark flat has an exposure of its own, so the dark is interpolated along the line
            // through both frames. With a 20 s dark flat, a 220 s dark and 120 s lights, k = 100 /
            // 200 = 0.5, and samples of 500 and 600 give 550. An unknown exposure counts as 0 s,
            // which makes the dark flat act as a bias.
            const double flatExposure = ExposureOf(*darkFlat).value_or(0);
            const double k = std::abs(*darkExposure - flatExposure) > DarkFlatExposureToleranceSec
                                 ? (*lightExposure - flatExposure) / (*darkExposure - flatExposure)
                                 : *lightExposure / *darkExposure;
            CombineInPlace(dark, offset, [k](float d, float f) { return static_cast<float>(f + k * (d - f)); });
            m_result.DarkFlatUsed = true;
            Note(fmt::format("dark: {} s scaled to the lights' {} s (x{}) on the dark flat", Seconds(*darkExposure),
                             Seconds(*lightExposure), m_culture.Format(k, "0.###")));
        } else if (scaling) {
            // Without an offset frame the exposure-dependent part cannot be told apart, and
            // scaling the whole dark would scale the camera's offset too.
            Note(fmt::format("dark: {} s against lights of {} s and no bias to scale it with - used as it is",
                             Seconds(*darkExposure), Seconds(*lightExposure)));
        }
        // The noise floor is half an ADU in the lights' units: with an ADU floor, 0-1 lights would never show a
        // hot pixel.
        const double unit = m_lights == SampleRange::Unit ? 1 / FullScale : 1;
        // Searches the dark as it will be subtracted, after unit and exposure scaling. The result
        // is null when nothing is found, which lets Apply skip the filling step.
        m_result.Defects = CalibrationMasters::FindDefects(dark, m_result.Width, m_result.Height,
                                                           LeastDarkSigmaAdu * unit, m_result.Notes, m_culture);
        // In this method BiasUsed is set only by the scaling above. LoadFlat may still subtract
        // the same bias from the flat.
        if (bias && !m_result.BiasUsed) {
            Note("bias: not subtracted (the dark already contains it)");
        }
        // Comes last because the move takes the pixels away from `dark`, which the search above
        // reads.
        m_result.Dark = std::make_shared<const FloatBuffer>(std::move(dark));
    }

    void LoadFlat(const CalibrationMasters::Raw& master, const std::optional<CalibrationMasters::Raw>& bias,
                  const std::optional<CalibrationMasters::Raw>& darkFlat) {
        FloatBuffer flat;
        // A dark flat takes precedence over a bias; only one of them is subtracted. Both operands
        // are brought to the lights' units first, so that a 0-1 flat and an ADU dark flat can be
        // subtracted at all.
        if (darkFlat) {
            flat = InLightUnits(master);
            CombineInPlace(flat, InLightUnits(*darkFlat), [](float f, float d) { return f - d; });
            m_result.DarkFlatUsed = true;
            Note("dark flat: subtracted from the flat before normalising");
        } else if (bias) {
            // A flat keeps the camera's offset, which would otherwise weaken every correction it makes.
            flat = InLightUnits(master);
            CombineInPlace(flat, InLightUnits(*bias), [](float f, float b) { return f - b; });
            m_result.BiasUsed = true;
            Note("flat: bias subtracted before normalising (no dark flat given)");
        } else {
            // No unit conversion is needed, since dividing by the flat's own median cancels any
            // common factor. The copy is needed because the master's pixels are const and the loop
            // below rewrites them.
            flat = FloatBuffer(master.Data->begin(), master.Data->end());
        }
        const int width = m_result.Width;
        const int height = m_result.Height;
        // Taken after the subtraction, so that the offset does not count as signal. A mosaic is
        // normalised per colour position, which keeps the flat from changing the balance between
        // colours.
        const std::vector<double> medians = CalibrationMasters::PositionMedians(flat, width, height, m_result.Mosaic);
        // Written as a negation so that a NaN median is refused along with zero and negative ones.
        if (std::any_of(medians.begin(), medians.end(), [](double median) { return !(median > 0); })) {
            throw InvalidDataException(darkFlat ? "The master flat has no signal left after subtracting the dark flat."
                                                : "The master flat has no signal.");
        }
        // One counter per row: each row belongs to a single task, so the counts need no atomics
        // and are added up after the loop.
        std::vector<std::size_t> raisedPerRow(static_cast<std::size_t>(height), 0);
        // A flat pixel that is no number or infinite would make its light pixel NaN or 0: it divides nothing (1)
        // and the pixel is filled from its neighbours, as a hot pixel of the dark is.
        std::vector<std::uint8_t> broken(flat.size(), 0);
        std::vector<std::size_t> brokenPerRow(static_cast<std::size_t>(height), 0);
        tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y != rows.end(); ++y) {
                const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                float* row = flat.data() + rowStart;
                for (int x = 0; x < width; ++x) {
                    // Tested before the division and the lower limit, because a NaN compares false
                    // with LeastFlat and would slip through.
                    if (!std::isfinite(row[x])) {
                        row[x] = 1;
                        broken[rowStart + static_cast<std::size_t>(x)] = 1;
                        ++brokenPerRow[static_cast<std::size_t>(y)];
                        continue;
                    }
                    // Picks the median by row and column parity, in the order PositionMedians
                    // returns them: y = 5, x = 2 uses entry 2 x 1 + 0 = 2.
                    const double median = medians.size() == 1 ? medians[0] : medians[2 * (y % 2) + x % 2];
                    float value = static_cast<float>(row[x] / median);
                    // With a median of 20000, a sample of 30000 becomes 1.5, while 3000 gives 0.15
                    // and is raised to 0.25. Zero and negative samples, which the subtraction can
                    // leave, are raised too, so the flat never divides by zero or flips a sign.
                    if (value < LeastFlat) {
                        value = LeastFlat;
                        ++raisedPerRow[static_cast<std::size_t>(y)];
                    }
                    row[x] = value;
                }
            }
        });
        std::vector<std::string> medianTexts;
        for (const double median : medians) {
            medianTexts.push_back(m_culture.Format(median, "0.####"));
        }
        Note(m_result.Mosaic
                 ? fmt::format("flat: normalised per color position by its median ({})", fmt::join(medianTexts, ", "))
                 : fmt::format("flat: normalised by its median ({})", medianTexts[0]));
        std::size_t raised = 0;
        for (const std::size_t count : raisedPerRow) {
            raised += count;
        }
        if (raised > 0) {
            Note(fmt::format("flat: {} pixels under {} left at {}", raised, m_culture.Format(LeastFlat, "0.##"),
                             m_culture.Format(LeastFlat, "0.##")));
        }
        std::size_t brokenCount = 0;
        for (const std::size_t count : brokenPerRow) {
            brokenCount += count;
        }
        if (brokenCount > 0) {
            Note(fmt::format("flat: {} pixels not a number or infinite, replaced from their neighbours", brokenCount));
            // Called only when something is broken, so Defects stays null for a clean flat without
            // a dark's hot pixels. With no dark, the mask holds the flat's pixels alone.
            AddDefects(broken);
        }
        m_result.Flat = std::make_shared<const FloatBuffer>(std::move(flat));
    }

    SampleRange m_lights;
    // Held by reference, so the culture must outlive the Loader; in Load it does, as the Loader
    // lasts for one expression.
    const NumberCulture& m_culture;
    CalibrationMasters m_result;
};

} // namespace

CalibrationMasters CalibrationMasters::Load(const std::optional<std::filesystem::path>& dark,
                                            const std::optional<std::filesystem::path>& bias,
                                            const std::optional<std::filesystem::path>& flat,
                                            std::optional<double> lightExposureSec,
                                            const std::optional<std::filesystem::path>& darkFlat, SampleRange lights,
                                            const NumberCulture& culture) {
    // Each call has its own Loader and shares no state with others. The caller receives either a
    // finished set or an exception.
    return Loader(lights, culture).Run(dark, bias, flat, lightExposureSec, darkFlat);
}

} // namespace halvorn
