/*
 * Guesses calibration options from a picture's header cards and turns options into text.
 * AutoDetect picks the filters from signs of colour and hands instrument name and pixel size to
 * GuessSensor. The text forms look enumerators up by their number.
 */
#include "process/SpccOptions.h"

#include "common/AsciiCase.h"
#include "common/InvariantNumber.h"
#include "process/OptionTexts.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <string_view>

namespace halvorn {

namespace {

// The names must stand in the order of the enumerators' values. A negative value becomes a huge
// index and so is written as its number as well.
template <std::size_t N, class Enum> std::string NameIn(const std::array<const char*, N>& names, Enum value) {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : std::to_string(static_cast<int>(value));
}

bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) {
        if (ContainsIgnoringCase(text, part)) {
            return true;
        }
    }
    return false;
}

std::string CardValue(const FitsHeader& header, const char* key) {
    const auto found = header.find(key);
    return found == header.end() ? std::string() : found->second;
}

// The first match wins, so the order matters: an instrument with 585 in its name and 2.9 micron
// pixels is caught here, before the test for pixels up to 2.95 would make it SonyImx183Bsi. Each
// later test uses name or pixel size, whichever fits.
SpccSensorProfile GuessSensor(std::string_view instrument, double pixelMicrons) {
    // The smart telescopes name their model, not their sensor: the S30's IMX662 is a STARVIS 2 sensor, the S50's
    // IMX462 one of the IMX290's family.
    if (ContainsAny(instrument, {"585", "678", "662", "Seestar S30"})) {
        return SpccSensorProfile::SonyImx585Starvis2;
    }
    if (ContainsAny(instrument, {"294", "410", "2400"}) || std::abs(pixelMicrons - 4.63) < 0.08 ||
        std::abs(pixelMicrons - 5.94) < 0.1) {
        return SpccSensorProfile::SonyImx294Bsi;
    }
    // An unknown pixel size arrives as 0, and the test for more than 0 keeps it from counting as a
    // small pixel.
    if (ContainsAny(instrument, {"183", "178", "290", "462", "Seestar S50"}) || (pixelMicrons > 0 && pixelMicrons <= 2.95)) {
        return SpccSensorProfile::SonyImx183Bsi;
    }
    if (ContainsAny(instrument, {"8300", "16200"}) || std::abs(pixelMicrons - 5.4) < 0.08) {
        return SpccSensorProfile::KodakKaf8300Ccd;
    }
    // Anything unrecognised gets the same sensor as the default options.
    return SpccSensorProfile::SonyImx571Bsi;
}

} // namespace

std::string MemberName(ColorCalibrationMode mode) {
    return NameIn(std::array{"Spcc", "Pcc", "StellarLocus"}, mode);
}

std::string MemberName(SpccSensorProfile sensor) {
    return NameIn(std::array{"SonyImx571Bsi", "SonyImx294Bsi", "SonyImx585Starvis2", "SonyImx183Bsi",
                             "KodakKaf8300Ccd", "IdealPhotonCounter"},
                  sensor);
}

std::string MemberName(SpccFilterProfile filters) {
    return NameIn(std::array{"BroadbandLrgb", "AstrodonTruBalance", "BaaderOptolongLrgb", "SonyBayerOsc"}, filters);
}

std::string MemberName(SpccWhiteReference reference) {
    return NameIn(std::array{"G2vSun", "AverageSpiralGalaxy", "D65Daylight", "A0vVega"}, reference);
}

SpccOptions SpccOptions::AutoDetect(const FitsHeader* header, bool isColour) {
    SpccOptions options;
    // Without a header the sensor stays at its default and only the caller's flag decides the
    // filters.
    if (header == nullptr) {
        options.Filters = isColour ? SpccFilterProfile::SonyBayerOsc : SpccFilterProfile::BroadbandLrgb;
        return options;
    }
    // The cards count by being present; their values are not looked at.
    const bool colour = isColour || header->contains("BAYERPAT") || header->contains("COLORTYP");
    options.Filters = colour ? SpccFilterProfile::SonyBayerOsc : SpccFilterProfile::BroadbandLrgb;
    // Text that yields no number, or one that is not finite, becomes 0, which matches none of the
    // pixel size tests.
    const double pixelMicrons = ParseInvariantDouble(CardValue(*header, "XPIXSZ")).value_or(0.0);
    options.Sensor = GuessSensor(CardValue(*header, "INSTRUME"), std::isfinite(pixelMicrons) ? pixelMicrons : 0.0);
    return options;
}

std::string SpccOptions::ToString() const {
    return fmt::format("SpccOptions {{ Mode = {}, Sensor = {}, Filters = {}, WhiteReference = {}, "
                       "NeutralizeBackground = {} }}",
                       MemberName(Mode), MemberName(Sensor), MemberName(Filters), MemberName(WhiteReference),
                       RecordFlag(NeutralizeBackground));
}

} // namespace halvorn
