/*
 * Builds the steps that line pictures up on a reference by their stars. Both builders only fill in
 * a node; the work happens later, when its Run function is called. Run finds stars in the
 * reference and in the moving picture, hands the planes to one shared helper that moves them, and
 * wraps the result as a picture derived from its input. Against a three-plane reference it also
 * compares star brightness and stores the ratio as "k" among the result's numbers. Run holds the
 * services by reference, so they must outlive the node.
 */
#include "workflow/recipes/InputSteps.h"

#include "colour/NarrowbandStatistics.h"
#include "common/StopBoundContext.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "process/PictureAlign.h"
#include "process/PictureAlignment.h"
#include "workflow/recipes/RecipeServices.h"
#include "workflow/recipes/StepPictures.h"
#include "workflow/recipes/WorkflowRecipes.h"

#include <cmath>

namespace halvorn::WorkflowRecipes {
namespace {

using namespace StepPictures;

// The aperture radius used for the star ratio when the stars' size is not known, pixels.
constexpr double RatioApertureRadiusPx = 8.0;

// The planes lined up on the reference's stars, or the planes as they are when they already lie on its pixels;
// fails with the alignment's own sentence when too few stars match.
WorkPicture::PlaneList Moved(WorkPicture::PlaneList planes, std::span<const Star> moving,
                             std::span<const Star> reference, int width, int height, const NumberCulture& culture,
                             std::string& note) {
    // The planes stay with this function during the alignment, because they are what it returns
    // when nothing had to be moved.
    PictureAlign::Alignment alignment = PictureAlign::Align(planes, moving, reference, width, height, culture);
    // Too few matching stars end the step here, before the note is written, so a caller never goes
    // on with planes that were not lined up.
    if (alignment.Result == PictureAlign::Alignment::Outcome::Unmatched) {
        throw InvalidOperation(alignment.Message);
    }
    note = alignment.Message;
    if (alignment.Result == PictureAlign::Alignment::Outcome::Moved) {
        // A member of a local object is not moved on return by itself; without the explicit move
        // the planes would be copied.
        return std::move(alignment.Planes);
    }
    return planes;
}

// Averages two planes pixel by pixel: 0.2 and 0.4 give 0.3. The length comes from the first plane
// and is not compared with the second, so b must be at least as long as a.
std::vector<float> MeanOf(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> mean(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        mean[i] = 0.5f * (a[i] + b[i]);
    }
    return mean;
}

WorkNode AlignNode(std::string id, std::string title, std::string description) {
    WorkNode node;
    node.Id = std::move(id);
    node.Title = std::move(title);
    node.Description = std::move(description);
    node.Kind = NodeKind::Process;
    return node;
}

} // namespace

// Gives two pictures, the line on port "main" and the OIII on port "oiii", both moved by one
// alignment. The stars are matched on the OIII plane alone and the line plane follows the same
// move, so the two inputs must already lie on the same pixels as each other.
WorkNode AlignDualBand(const RecipeServices& services, std::string id, std::string title, Edge line, Edge oiii,
                       Edge reference, std::string description) {
    WorkNode node = AlignNode(std::move(id), std::move(title), std::move(description));
    node.SetInput("line", std::move(line));
    node.SetInput("oiii", std::move(oiii));
    node.SetInput("ref", std::move(reference));
    node.Run = [&services](NodeRun& run, const StepOptions&) {
        const WorkPicture& linePicture = *Required(run, "line");
        const WorkPicture& oiiiPicture = *Required(run, "oiii");
        const WorkPicture& refPicture = *Required(run, "ref");
        // The planes share one width and height from here on, so a picture of another size has to
        // fail before its pixels are read.
        RequireSameSize(linePicture, refPicture);
        RequireSameSize(oiiiPicture, refPicture);
        const int width = refPicture.Width();
        const int height = refPicture.Height();
        run.Status("Finding the stars…");
        const WorkPicture::PlaneList refPlanes = PlanesOf(refPicture);
        const std::vector<Star> refStars = PictureAlign::FindStars(Spans(refPlanes), width, height);
        WorkPicture::PlaneList pair;
        // The order in this list matters later: index 0 is the line and index 1 the OIII, both
        // here and in the moved planes.
        pair.push_back(std::move(PlanesOf(linePicture).front()));
        pair.push_back(std::move(PlanesOf(oiiiPicture).front()));
        const std::vector<std::span<const float>> oiiiPlane{pair[1]};
        const std::vector<Star> movingStars = PictureAlign::FindStars(oiiiPlane, width, height);
        // A stopped run ends here, between the star search and the move.
        ThrowIfStopped(run.Token);
        run.Status("Lining up…");
        std::string note;
        WorkPicture::PlaneList moved =
            Moved(std::move(pair), movingStars, refStars, width, height, services.Culture, note);
        WorkPicture::NumberMap lineNumbers = linePicture.Numbers();
        WorkPicture::NumberMap oiiiNumbers = oiiiPicture.Numbers();
        // Red, green and blue are needed for the comparison. A one-plane reference, such as the
        // OIII of another filter, skips it, and the pictures keep the numbers they came with.
        if (refPlanes.size() == 3) {
            // Measured on the moved planes at the reference's star positions, so this can't come
            // before the move. The line is compared with the red, the OIII with the mean of green
            // and blue.
            const double k1 = NarrowbandStatistics::ContinuumRatio(refPlanes[0], moved[0], width, height, refStars,
                                                                   RatioApertureRadiusPx);
            const double k2 = NarrowbandStatistics::ContinuumRatio(MeanOf(refPlanes[1], refPlanes[2]), moved[1],
                                                                   width, height, refStars, RatioApertureRadiusPx);
            // NaN means no ratio could be had. It is not stored, and a "k" carried over from the
            // input stays as it was.
            if (!std::isnan(k1)) {
                lineNumbers["k"] = k1;
            }
            if (!std::isnan(k2)) {
                oiiiNumbers["k"] = k2;
            }
            // The sentence needs both ratios, though one alone is still stored above. With 0.25
            // and 0.4 it reads 0.25× for the line and 0.40× for the OIII.
            if (!std::isnan(k1) && !std::isnan(k2)) {
                note += " Stars are " + services.Culture.Format(k1, "0.00") + "× as bright in the " +
                        linePicture.Label() + " as in the red, " + services.Culture.Format(k2, "0.00") +
                        "× in the OIII as in green and blue.";
            }
        }
        run.Note = note;
        WorkPicture::PlaneList linePlane;
        linePlane.push_back(std::move(moved[0]));
        WorkPicture::PlaneList oiiiPlaneMoved;
        oiiiPlaneMoved.push_back(std::move(moved[1]));
        return PictureMap{{"main", Derived(linePicture, " · lined up", std::move(linePlane), false, lineNumbers)},
                          {"oiii", Derived(oiiiPicture, " · lined up", std::move(oiiiPlaneMoved), false, oiiiNumbers)}};
    };
    return node;
}

// Moves one picture as a whole, whatever its number of planes, onto the "main" picture of the
// reference node. The input may name a port, as in "stars_rgb:stars".
WorkNode AlignToPicture(const RecipeServices& services, std::string id, std::string title, const std::string& input,
                        const std::string& referenceId, std::string description, bool optional) {
    WorkNode node = AlignNode(std::move(id), std::move(title), std::move(description));
    node.SetInput("in", EdgeOf(input));
    node.SetInput("ref", Edge{.From = referenceId, .Port = "main"});
    node.Optional = optional;
    node.Run = [&services](NodeRun& run, const StepOptions&) {
        const std::shared_ptr<WorkPicture> in = Optional(run, "in");
        // With no input picture the step gives an empty result instead of failing, and the
        // reference is not asked for.
        if (!in) {
            return PictureMap{};
        }
        const WorkPicture& refPicture = *Required(run, "ref");
        RequireSameSize(*in, refPicture);
        const int width = refPicture.Width();
        const int height = refPicture.Height();
        run.Status("Finding the stars…");
        const WorkPicture::PlaneList refPlanes = PlanesOf(refPicture);
        const std::vector<Star> refStars = PictureAlign::FindStars(Spans(refPlanes), width, height);
        WorkPicture::PlaneList planes = PlanesOf(*in);
        const std::vector<Star> inStars = PictureAlign::FindStars(Spans(planes), width, height);
        ThrowIfStopped(run.Token);
        run.Status("Lining up…");
        std::string note;
        WorkPicture::PlaneList moved = Moved(std::move(planes), inStars, refStars, width, height, services.Culture, note);
        WorkPicture::NumberMap numbers = in->Numbers();
        // The ratio is for a one-plane picture against a colour reference. A colour picture that
        // is moved, such as a star layer, gets no "k"; a one-plane luminance gets one just as Ha
        // does.
        if (moved.size() == 1 && refPlanes.size() == 3) {
            const double k = NarrowbandStatistics::ContinuumRatio(refPlanes[0], moved[0], width, height, refStars,
                                                                  RatioApertureRadiusPx);
            if (!std::isnan(k)) {
                numbers["k"] = k;
                note += " Stars are " + services.Culture.Format(k, "0.00") + "× as bright in " + in->Label() +
                        " as in the red.";
            }
        }
        run.Note = note;
        // The star-layer mark is carried over from the input, so a moved star layer still counts
        // as one.
        return One(Derived(*in, " · lined up", std::move(moved), in->IsStars(), numbers));
    };
    return node;
}

} // namespace halvorn::WorkflowRecipes
