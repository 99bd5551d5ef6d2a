/*
 * Turns frame measurements into stack measurements and words the comparison of two of them.
 * Measure fills the record. Compare lays two records out as a text table and closes it with
 * Verdict, while Metrics builds separate rows for a panel with its own rule for better or worse.
 * All three comparisons ask OtherPixelSize first whether FWHM in pixels may be compared, and
 * percentages share the Signed formatter. No state is kept between calls.
 */
#include "stacking/StackMeasure.h"

#include "common/InvariantNumber.h"
#include "common/SameValue.h"
#include "measure/FrameResult.h"

#include <fmt/format.h>

#include <cmath>

namespace halvorn {

namespace {

constexpr std::size_t NameColumn = 24;
constexpr std::size_t ValueColumn = 18;
constexpr double SameDepth = 0.02;   // changes of depth or blur under 2 % count as none
constexpr double BlurAllowed = 0.03; // extra frames may blur the stars by this much and still pay off
constexpr double LittleDepth = 0.05;
constexpr double NoChange = 0.005; // metric changes under half a percent show as "0%"
constexpr double Decided = 0.01;   // metric changes under 1 % are neither better nor worse
// Pixel scales within a tenth of each other are one pixel size (the FWHM it is read from is rounded); a stack made
// at full resolution has pixels half the size of a super-pixel one.
constexpr double SameScale = 0.1;

// The text padded with spaces to the width (in characters); longer texts are kept whole.
std::string Padded(const std::string& text, std::size_t width) {
    std::size_t characters = 0;
    for (const char c : text) {
        // Counts the bytes that start a UTF-8 character by skipping continuation bytes (10xxxxxx).
        // A two-byte letter thus takes one column, where the byte length would pad it one space
        // short.
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return characters >= width ? text : text + std::string(width - characters, ' ');
}

// A signed number with at most one decimal: "+12.5", "-3"; a plain "0" when it rounds to zero.
std::string Signed(double value, const NumberCulture& culture) {
    const std::string text = culture.Format(value, "0.#");
    // The formatted text is tested, not the value: 0.04 is above 0 but prints as "0" and must not
    // become "+0".
    if (text == "0" || value < 0) {
        return text;
    }
    return "+" + text;
}

// The two stacks have pixels of different sizes (one at full resolution, one of super-pixels): their star sizes
// compare in arcseconds only.
bool OtherPixelSize(const StackMeasurement& a, const StackMeasurement& b) {
    const auto first = a.PixelScale();
    const auto second = b.PixelScale();
    // Scales of 1 and 2 arcseconds per pixel give |0.5 - 1| = 0.5, well over the tenth allowed.
    // When either scale is unknown the answer is false and the stacks are compared in pixels.
    // PixelScale returns only positive ratios, so the divisor is not zero.
    return first && second && std::abs(*first / *second - 1) > SameScale;
}

} // namespace

StackMeasurement StackMeasure::Measure(const FrameResult& measured, const std::string& label, int frames) {
    // FrameNames stays empty here. Until the caller fills it in, Verdict cannot recognise two
    // stacks of the same frames.
    return StackMeasurement{.Label = label,
                            .Frames = frames,
                            .Stars = measured.NStars,
                            .Fwhm = measured.StarFwhm(),
                            .FwhmArcsec = measured.FwhmArcsec(),
                            .Eccentricity = measured.MoffatEccentricity,
                            .Noise = measured.BackgroundNoise,
                            .StarSnr = measured.StarSnr(),
                            .Sky = measured.SkyLevel};
}

std::string StackMeasure::Pct(double a, double b, const NumberCulture& culture) {
    // Written as a negated comparison so that NaN gives "n/a" as well as zero and negative values.
    if (!(a > 0)) {
        return "n/a";
    }
    return Signed((b - a) / a * 100, culture) + "%";
}

std::string StackMeasure::Compare(const StackMeasurement& a, const StackMeasurement& b, const NumberCulture& culture) {
    std::string table;
    // The change is the last column and is not padded, so rows carry no trailing spaces after it.
    const auto line = [&](const std::string& name, const std::string& first, const std::string& second,
                          const std::string& change) {
        table += Padded(name, NameColumn) + Padded(first, ValueColumn) + Padded(second, ValueColumn) + change + "\n";
    };
    const auto row = [&](const char* name, double first, double second, const char* pattern) {
        line(name, culture.Format(first, pattern), culture.Format(second, pattern), Pct(first, second, culture));
    };
    line("", a.Label, b.Label, "change");
    line("frames", std::to_string(a.Frames), std::to_string(b.Frames), "");
    line("stars found", std::to_string(a.Stars), std::to_string(b.Stars), Pct(a.Stars, b.Stars, culture));
    if (OtherPixelSize(a, b)) {
        // A percentage would mislead here: the same star spans half as many super-pixels as
        // full-resolution pixels.
        line("star FWHM (px)", culture.Format(a.Fwhm, "0.00"), culture.Format(b.Fwhm, "0.00"), "other pixel size");
    } else {
        row("star FWHM (px)", a.Fwhm, b.Fwhm, "0.00");
    }
    // The row needs the value from both stacks, unlike in Metrics, where the current stack's value
    // alone is enough.
    if (a.FwhmArcsec && b.FwhmArcsec) {
        row("star FWHM (arcsec)", *a.FwhmArcsec, *b.FwhmArcsec, "0.00");
    }
    if (a.Eccentricity && b.Eccentricity) {
        row("star eccentricity", *a.Eccentricity, *b.Eccentricity, "0.000");
    }
    row("background noise (ADU)", a.Noise, b.Noise, "0.0");
    row("star SNR (bright 200)", a.StarSnr, b.StarSnr, "0.0");
    return table + "\n" + Verdict(a, b, culture);
}

std::vector<StackMetric> StackMeasure::Metrics(const StackMeasurement& current,
                                               const std::optional<StackMeasurement>& reference,
                                               const NumberCulture& culture) {
    std::vector<StackMetric> rows;
    const auto add = [&](const char* name, std::string value, double now, std::optional<double> then,
                         bool higherIsBetter) {
        StackMetric metric{.Name = name, .Value = std::move(value)};
        // Both values must be above 0 for a change to mean anything. Otherwise Change and Better
        // stay absent and the row shows its value alone.
        if (then && *then > 0 && now > 0) {
            const double relative = (now - *then) / *then;
            metric.Change = std::abs(relative) < NoChange ? std::string("0%") : Signed(100 * relative, culture) + "%";
            // Between the two limits a change is shown but not judged: 1000 to 1008 stars reads
            // "+0.8%" with Better absent.
            if (std::abs(relative) >= Decided) {
                // A rise is good only where higher is better. FWHM going from 3.0 to 2.7 is a
                // change of -10%, and false == false makes it an improvement.
                metric.Better = (relative > 0) == higherIsBetter;
            }
        }
        rows.push_back(std::move(metric));
    };
    // Reads a field of the reference, or gives nothing when there is no reference, so the calls
    // below need no check of their own.
    const auto from = [&](auto field) -> std::optional<double> {
        if (!reference) {
            return std::nullopt;
        }
        return field(*reference);
    };
    // Frames get no earlier value even with a reference, since the number of frames is not a
    // quality to judge by itself.
    add("frames", std::to_string(current.Frames), current.Frames, std::nullopt, true);
    add("stars found", std::to_string(current.Stars), current.Stars,
        from([](const StackMeasurement& m) -> std::optional<double> { return m.Stars; }), true);
    // Pixels of another size say nothing of sharpness: the arcseconds below compare those stacks.
    const bool otherPixels = reference && OtherPixelSize(*reference, current);
    add("FWHM (px)", culture.Format(current.Fwhm, "0.00"), current.Fwhm,
        otherPixels ? std::nullopt : from([](const StackMeasurement& m) -> std::optional<double> { return m.Fwhm; }),
        false);
    if (current.FwhmArcsec) {
        add("FWHM (arcsec)", culture.Format(*current.FwhmArcsec, "0.00"), *current.FwhmArcsec,
            from([](const StackMeasurement& m) { return m.FwhmArcsec; }), false);
    }
    if (current.Eccentricity) {
        add("eccentricity", culture.Format(*current.Eccentricity, "0.000"), *current.Eccentricity,
            from([](const StackMeasurement& m) { return m.Eccentricity; }), false);
    }
    add("noise (ADU)", culture.Format(current.Noise, "0.0"), current.Noise,
        from([](const StackMeasurement& m) -> std::optional<double> { return m.Noise; }), false);
    add("star SNR", culture.Format(current.StarSnr, "0.0"), current.StarSnr,
        from([](const StackMeasurement& m) -> std::optional<double> { return m.StarSnr; }), true);
    return rows;
}

std::string StackMeasure::Verdict(const StackMeasurement& a, const StackMeasurement& b, const NumberCulture& culture) {
    // Two empty lists would compare equal, but empty means the names are unknown, hence the first
    // test. The comparison depends on order, so both lists must be sorted.
    if (!a.FrameNames.empty() && a.FrameNames == b.FrameNames) {
        const std::string same = a.FrameNames.size() == 1 ? std::string("the same frame went")
                                                           : fmt::format("the same {} frames went", a.FrameNames.size());
        return fmt::format("{} against {}: {} into both, so there is nothing to judge.", b.Label, a.Label, same);
    }
    // These values are the divisors below, and a NaN fails the tests too.
    if (!(a.StarSnr > 0) || !(b.StarSnr > 0) || !(a.Fwhm > 0) || !(b.Fwhm > 0)) {
        return "Too few stars in one of the stacks to compare them.";
    }
    // Depth is the relative gain in star SNR: 120 against 100 gives 0.2, worded as "20% deeper".
    const double depth = b.StarSnr / a.StarSnr - 1;
    const std::string depthText = std::abs(depth) < SameDepth ? "about the same depth"
                                  : depth > 0                 ? culture.Format(100 * depth, "0") + "% deeper"
                                                              : culture.Format(-100 * depth, "0") + "% shallower";
    // Dereferencing is valid because OtherPixelSize is true only when both stacks have a pixel
    // scale, which requires an FWHM in arcseconds above 0.
    const double blur = OtherPixelSize(a, b) ? *b.FwhmArcsec / *a.FwhmArcsec - 1 : b.Fwhm / a.Fwhm - 1;
    const std::string sharpText = std::abs(blur) < SameDepth ? "equally sharp"
                                  : blur > 0                 ? culture.Format(100 * blur, "0") + "% blurrier"
                                                             : culture.Format(-100 * blur, "0") + "% sharper";
    std::string conclusion;
    // The order of the branches matters, as the later ones rely on the earlier ones having failed.
    // Depth +20% with blur +1% pays off, +3% with +5% costs sharpness, +1% with no blur makes
    // little difference, and +10% with +5% is left for the trade-off.
    if (depth > SameDepth && blur <= BlurAllowed) {
        conclusion = "The extra frames pay off.";
    } else if (blur > BlurAllowed && depth < LittleDepth) {
        conclusion = "They cost sharpness and add little depth: leave them out.";
    } else if (blur <= BlurAllowed) {
        conclusion = "They make little difference.";
    } else {
        conclusion = "They add depth but blur the stars: a trade-off.";
    }
    return fmt::format("{} against {}: {}, {}. {}", b.Label, a.Label, depthText, sharpText, conclusion);
}

} // namespace halvorn
