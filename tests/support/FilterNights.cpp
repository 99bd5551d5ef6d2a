/*
 * Turns the shared colour frames into mono frames, one for each requested filter. A frame is read
 * and interpolated once, then its three planes are mixed with each filter's weights and written
 * under that filter's folder with an adapted header. A missing data set ends the work before
 * anything is written, whereas a frame that is no mosaic or an unknown filter name throws and
 * leaves the frames written so far.
 */
#include "support/FilterNights.h"

#include "pictures/BayerLayout.h"
#include "pictures/Debayer.h"
#include "pictures/FitsReader.h"
#include "support/Process.h"
#include "support/SyntheticFits.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace halvorn::testing {
namespace {

// The share of red, green and blue each filter takes: narrowband lines from the plane nearest their colour.
struct FilterMix {
    std::string_view Filter;
    std::array<float, 3> Weights;
};
// The weights of each filter add up to 1, so an even grey keeps its level: OIII takes half of
// green and half of blue.
constexpr FilterMix Mixes[] = {
    {"L", {0.25f, 0.5f, 0.25f}}, {"R", {1, 0, 0}},      {"G", {0, 1, 0}},   {"B", {0, 0, 1}},
    {"Ha", {1, 0, 0}},           {"OIII", {0, 0.5f, 0.5f}}, {"SII", {1, 0, 0}},
};

// Cards of the colour frame that a mono frame must not carry.
constexpr std::string_view MosaicCards[] = {"BAYERPAT", "COLORTYP", "XBAYROFF", "YBAYROFF", "BZERO", "BSCALE", "FILTER"};

} // namespace

bool WriteFilterNights(const std::filesystem::path& folder, const FilterNights& nights) {
    const std::vector<std::filesystem::path> frames = SharedDataFiles("osc-ngc7023");
    if (frames.empty()) {
        return false;
    }
    for (const std::filesystem::path& frame : frames) {
        FitsImage colour = FitsReader::Read(frame);
        const std::optional<BayerLayout> layout = BayerLayout::From(colour.Header);
        if (colour.Raw.empty() || !layout) {
            throw std::runtime_error(frame.string() + " is not a colour camera's mosaic.");
        }
        const int width = colour.RawWidth;
        // The height follows from the sample count: 6000 samples in rows of 100 make 60 rows.
        const int height = static_cast<int>(colour.Raw.size() / static_cast<std::size_t>(width));
        const std::vector<FloatBuffer> planes = Debayer::Bilinear(colour.Raw, width, height, *layout);
        for (const std::string& filter : nights.Filters) {
            const auto mix = std::ranges::find(Mixes, filter, &FilterMix::Filter);
            if (mix == std::end(Mixes)) {
                throw std::invalid_argument("No mono frames of the filter " + filter + ".");
            }
            FitsImage mono;
            // Clearing the lowest bit rounds an odd side down to even, 1001 to 1000. Data takes
            // its length from the plane, so the two have to agree.
            mono.Width = width & ~1;
            mono.Height = height & ~1;
            mono.Data = FloatBuffer(planes.front().size(), 0.0f);
            for (std::size_t i = 0; i < mono.Data.size(); ++i) {
                mono.Data[i] = mix->Weights[0] * planes[0][i] + mix->Weights[1] * planes[1][i] +
                               mix->Weights[2] * planes[2][i];
            }
            mono.Header = colour.Header;
            // The header is a copy of the colour frame's, so the Bayer cards would still describe
            // a mosaic, and BZERO and BSCALE the sample scaling of the source file.
            for (const std::string_view card : MosaicCards) {
                mono.Header.erase(std::string(card));
            }
            mono.Header["FILTER"] = filter;
            const std::filesystem::path into = folder / filter;
            std::filesystem::create_directories(into);
            std::string name = frame.stem().string();
            // Puts the filter in place of the five letters, so a stem "a_IRCUT_1" becomes
            // "a_Ha_1". Other names stay as they are, and the filter's own folder keeps them
            // apart.
            if (const auto at = name.find("IRCUT"); at != std::string::npos) {
                name.replace(at, 5, filter);
            }
            WriteSyntheticFits(into / (name + ".fit"), mono, FitsSamples::UnsignedShort);
        }
    }
    return true;
}

} // namespace halvorn::testing
