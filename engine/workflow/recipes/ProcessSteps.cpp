/*
 * Builds the processing steps that the recipes chain together, and holds the pixel work of the
 * crop and the green removal. A factory fills a WorkNode with texts, input edges, default options
 * and flags, and stores a lambda in Run; pixels are touched only when that lambda is called. Runs
 * read pictures by port name and hand back new pictures or the same shared ones. Facts about a
 * picture travel in its Numbers map, so a step that makes a new picture decides whether they reach
 * later steps. Lambdas that use the services hold them by reference, so the services must outlive
 * the workflow.
 */
#include "workflow/recipes/ProcessSteps.h"

#include "colour/LuminanceFold.h"
#include "colour/NarrowbandBlend.h"
#include "colour/NarrowbandSmoothPlan.h"
#include "colour/NarrowbandStatistics.h"
#include "common/AsciiCase.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "edit/EditLayer.h"
#include "edit/EditPipeline.h"
#include "process/GradientAssessment.h"
#include "process/Gradients.h"
#include "workflow/recipes/ColourInputOptions.h"
#include "workflow/recipes/RecipeServices.h"
#include "workflow/recipes/StepPictures.h"
#include "workflow/recipes/WorkflowRecipes.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <cmath>
#include <limits>

namespace halvorn::WorkflowRecipes {
namespace {

using namespace StepPictures;

// A rotation smaller than this, degrees, is no rotation.
constexpr double SmallestAngleDeg = 0.001;
// Step thumbnails are drawn from a preview about this many pixels across, as the runner draws the others.
constexpr int StarThumbnailPreviewSize = 480;

WorkNode ProcessNode(std::string id, std::string title, std::string description) {
    WorkNode node;
    node.Id = std::move(id);
    node.Title = std::move(title);
    node.Description = std::move(description);
    node.Kind = NodeKind::Process;
    return node;
}

// Cuts one picture by an already resolved plan. A rotated cut is described by its center, size and
// angle, a straight one by its corner and size. The new picture takes its size from what
// CropPlanes returns, and keeps the star flag and the numbers, so a measured "k" survives the
// crop.
std::shared_ptr<WorkPicture> CropOne(const WorkPicture& picture, const ResolvedCrop& crop, bool rotated) {
    const WorkPicture::PlaneList planes = PlanesOf(picture);
    EditLayer::Transformed cropped =
        rotated ? EditLayer::CropPlanes(planes, picture.Width(), picture.Height(), crop.CenterX, crop.CenterY,
                                        crop.Width, crop.Height, crop.Angle, picture.IsStars())
                : EditLayer::CropPlanes(planes, picture.Width(), picture.Height(), crop.X, crop.Y, crop.Width,
                                        crop.Height);
    return WorkPicture::Of(picture.Label() + " · cropped", std::move(cropped.Planes), cropped.Width, cropped.Height,
                           picture.IsStars(), picture.Numbers());
}

// Works out one plan from the main input and cuts each picture of the same size with it, so
// pictures that were lined up stay lined up. The main input comes in as "in" and goes out as
// "main"; the others keep their port name, which is why a further port must be called neither "in"
// nor "main".
PictureMap CropBody(const RecipeServices& services, NodeRun& run, const StepOptions& options) {
    const std::shared_ptr<WorkPicture>& in = Required(run, "in");
    const int width = in->Width();
    const int height = in->Height();
    const CropOptions* given = options.As<CropOptions>();
    const CropOptions crop = given ? *given : CropDefaults();
    std::optional<AutoCropBounds> bounds;
    if (crop.AutoTrim) {
        bounds = EditLayer::FindAutoCropBounds(PlanesOf(*in), width, height);
        // The trimmed area is what the same-sized pictures have in common. If the main input is
        // usable from column 20 and L from column 35, the cut starts at column 35, so neither
        // brings in its border. A picture of another size is left out because its pixel positions
        // do not correspond.
        for (const auto& [port, picture] : run.Inputs) {
            if (port != "in" && picture && picture->Width() == width && picture->Height() == height) {
                bounds = CropOptions::IntersectBounds(
                    *bounds, EditLayer::FindAutoCropBounds(PlanesOf(*picture), width, height), width, height);
            }
        }
    }
    const ResolvedCrop plan = crop.Resolve(width, height, bounds);
    const bool rotated = std::abs(plan.Angle) >= SmallestAngleDeg;
    // Nothing to cut: the input pictures are handed on as the same shared objects, which avoids a
    // copy and leaves their labels as they were. A 6000 by 4000 picture gets here with a plan at
    // 0, 0 of 6000 by 4000 and an angle below SmallestAngleDeg, such as 0.0005.
    if (!rotated && plan.X == 0 && plan.Y == 0 && plan.Width == width && plan.Height == height) {
        run.Note = "full frame (" + SizeText(width, height) + (crop.AutoTrim ? ", no border to trim)" : ")");
        PictureMap outputs{{"main", in}};
        for (const auto& [port, picture] : run.Inputs) {
            if (port != "in") {
                outputs[port] = picture;
            }
        }
        return outputs;
    }
    PictureMap outputs{{"main", CropOne(*in, plan, rotated)}};
    for (const auto& [port, picture] : run.Inputs) {
        if (port == "in" || !picture) {
            continue;
        }
        // Only pictures lined up on "in" can take its crop; another size is passed on as it came.
        const bool sameSize = picture->Width() == width && picture->Height() == height;
        outputs[port] = sameSize ? CropOne(*picture, plan, rotated) : picture;
    }
    // The size is read from the finished picture rather than from the plan. The angle format has a
    // part each for positive, negative and zero, so a turn of 2.5 degrees is shown with its sign,
    // as +2.5.
    const WorkPicture& main = *outputs.at("main");
    const std::string size = SizeText(main.Width(), main.Height());
    run.Note = rotated ? size + " px · " + services.Culture.Format(plan.Angle, "+0.0;-0.0;0.0") + "° (from " +
                             SizeText(width, height) + ")"
                       : size + " px (from " + SizeText(width, height) + ")";
    return outputs;
}

// The green above the neutral level of red and blue (or of a bright blue) is taken out; rows in parallel.
PictureMap GreenBody(const RecipeServices& services, NodeRun& run) {
    const std::shared_ptr<WorkPicture>& in = Required(run, "in");
    // Only a three-plane picture has a green to lower; other input passes through unchanged and
    // without a note.
    if (in->PlaneCount() != 3) {
        return One(in);
    }
    WorkPicture::PlaneList planes = PlanesOf(*in);
    if (planes.size() != 3) {
        return One(in);
    }
    const int width = in->Width();
    const int height = in->Height();
    const std::vector<float>& red = planes[0];
    std::vector<float>& green = planes[1];
    const std::vector<float>& blue = planes[2];
    // Blue counts as bright only when it stands two spreads above its sky level. With a sky of
    // 0.10 and a spread of 0.02 the threshold is 0.14.
    const float sky = static_cast<float>(NarrowbandStatistics::SkyOf(blue, width, height));
    const float threshold = static_cast<float>(sky + 2 * NarrowbandStatistics::Spread(blue, width, height));
    // Each range writes only the green values of its own rows and merely reads red and blue, so no
    // lock is needed. The count is carried through a range, and the last lambda adds up the
    // partial counts.
    const std::size_t lowered = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, height), std::size_t{0},
        [&](const tbb::blocked_range<int>& rows, std::size_t count) {
            for (int y = rows.begin(); y < rows.end(); ++y) {
                const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                for (std::size_t i = start; i < start + static_cast<std::size_t>(width); ++i) {
                    // With red 0.10 and blue 0.20 the mean is 0.15, and a green of 0.30 would drop
                    // to 0.15. If the threshold is 0.14, blue is bright and above the mean, so
                    // green drops only to 0.20 and a blue object keeps more of its green. A green
                    // at or below neutral is never raised.
                    float neutral = (red[i] + blue[i]) / 2;
                    if (blue[i] > threshold && blue[i] > neutral) {
                        neutral = blue[i];
                    }
                    if (neutral < green[i]) {
                        green[i] = neutral;
                        ++count;
                    }
                }
            }
            return count;
        },
        [](std::size_t a, std::size_t b) { return a + b; });
    // The cast comes before the multiplication so the product cannot overflow an int; the max
    // below keeps an empty picture from dividing by zero.
    const double pixels = static_cast<double>(width) * height;
    run.Note = "green lowered in " +
               services.Culture.Format(100.0 * static_cast<double>(lowered) / std::max(1.0, pixels), "0") +
               "% of the picture";
    return One(Derived(*in, " · green out", std::move(planes), in->IsStars(), in->Numbers()));
}

} // namespace

// Begins with a space because Gradient appends it straight after the last sentence of a
// description.
const char* const GradientSwitchSentence =
    " Off until you switch it on: not every sky has a gradient, and it can eat into the nebulosity. When on, it "
    "pauses here with a before and after: go on to accept it, or switch the step off.";

NarrowbandCombineOptions TuneDefaults() {
    return NarrowbandCombineOptions{.SmoothOiii = 0,
                                    .SmoothHa = 0,
                                    .SmoothSii = 0,
                                    .GainOiii = 1.0,
                                    .GainHa = 1.0,
                                    .GainSii = 1.0,
                                    .ChromaSmooth = 0.5};
}

// The whole frame, unrotated, with sizes as fractions of the picture. AutoTrim is on, so a step
// nobody adjusts can still cut away borders. CropBody uses the same values when it is given no
// crop options.
CropOptions CropDefaults() {
    return CropOptions{.X = 0,
                       .Y = 0,
                       .Width = 1.0,
                       .Height = 1.0,
                       .RotationDegrees = 0,
                       .AspectIndex = 1,
                       .AutoTrim = true,
                       .Transposed90 = false};
}

// These values matter once the step is switched on, since Gradient adds it disabled. With
// AutoSkipNebula set, a run first assesses the picture and may leave it as it is.
GradientOptions GradientDefaults() {
    return GradientOptions{.Method = GradientMethod::BuiltIn,
                           .Divide = false,
                           .Smoothing = 0.3,
                           .Degree = 2,
                           .Smoothness = 1.0,
                           .Local = true,
                           .AutoSkipNebula = true};
}

HaBlendOptions BlendDefaults() {
    return HaBlendOptions{.RedAmount = 0.85,
                          .LuminanceAmount = 0.2,
                          .Threshold = 1.8,
                          .ContinuumScale = 1.0,
                          .BalmerBlue = 0.08,
                          .Smoothing = 0.45,
                          .OiiiAmount = 0.65};
}

StarStretchOptions StarStretchDefaults() {
    return StarStretchOptions{.Brightness = 0.15,
                              .Saturation = 1.2,
                              .Tightness = 0,
                              .ColorKeep = 0.65,
                              .CoreSoftness = 0.65,
                              .Strength = 1.0,
                              .HaloMagenta = 0};
}

WorkNode TuneNarrowband(const RecipeServices& services, std::string id, ColourPalette palette, Edge input) {
    WorkNode node = ProcessNode(
        std::move(id), palette == ColourPalette::Sho ? "Tune Ha, OIII and SII" : "Tune Ha and OIII",
        "The channels are combined with their noise levelled, which leaves a weak channel (OIII after a short "
        "exposure) as faint as it was. Here the signal of each channel can be raised or lowered, and the faint noise "
        "of each smoothed, with a preview that follows the sliders. Done on the linear picture, before the stars come "
        "out and before any stretch.");
    node.SetInput("in", std::move(input));
    node.Options = StepOptions::Of(TuneDefaults(), services.Culture);
    node.Optional = true;
    node.PauseBefore = true;
    // The review names the palette: its sliders are those of the lines the palette has.
    node.Review = "nb-" + ToAsciiLower(PaletteMemberName(palette));
    node.Run = [&services, palette](NodeRun& run, const StepOptions& options) {
        const NarrowbandCombineOptions& tune = RequiredOptions<NarrowbandCombineOptions>(options, "narrowband tuning");
        const std::shared_ptr<WorkPicture>& in = Required(run, "in");
        const WorkPicture::PlaneList planes = PlanesOf(*in);
        if (planes.size() != 3) {
            throw InvalidOperation("The picture '" + in->Label() + "' is not a color picture to tune.");
        }
        // The plan is prepared from the pixels and the palette without the slider values, which
        // enter only in Apply. A picture without three planes has already been refused above, so
        // the planes match the three channels the plan works on.
        const NarrowbandSmoothPlan plan = NarrowbandBlend::PrepareNarrowbandSmooth(Spans(planes), palette, in->Width(),
                                                                                   in->Height(), 1, run.Token);
        run.Note = tune.Describe(palette, services.Culture);
        return One(Derived(*in, " · tuned", plan.Apply(tune), in->IsStars(), in->Numbers()));
    };
    return node;
}

// Each further input gets an output port of its own name: passing "lum" makes crop:lum available
// to later steps. Further pictures should already lie on the pixels of the main input, since one
// cut is used for both.
WorkNode Crop(const RecipeServices& services, std::string id, std::string title, Edge input,
              const std::vector<std::pair<std::string, Edge>>& further) {
    WorkNode node = ProcessNode(
        std::move(id), std::move(title),
        "Trims dark or uncovered stacking borders and lets you frame or rotate the stack once, so gradient removal, "
        "sharpening, star separation and noise reduction all work on clean pixels.");
    node.SetInput("in", std::move(input));
    for (const auto& [port, edge] : further) {
        node.SetInput(port, edge);
    }
    node.Options = StepOptions::Of(CropDefaults());
    node.Optional = true;
    node.PauseBefore = true;
    node.Review = "crop";
    node.Run = [&services](NodeRun& run, const StepOptions& options) { return CropBody(services, run, options); };
    return node;
}

// The step is added with Enabled false and pauses before it runs, so flattening the sky is a
// deliberate choice. A caller's description replaces the default text but not the switch sentence
// behind it.
WorkNode Gradient(const RecipeServices& services, std::string id, std::string title, Edge input,
                  const std::optional<std::string>& description) {
    WorkNode node = ProcessNode(
        std::move(id), std::move(title),
        description.value_or("Takes out the smooth gradient of light pollution or vignetting: Veldrin fits a smooth "
                             "surface to the sky between the objects, or GraXpert does it. It works on linear data, "
                             "so it comes first, before any sharpening or stretch.") +
            GradientSwitchSentence);
    node.Tool = "gradient";
    node.SetInput("in", std::move(input));
    node.Options = StepOptions::Of(GradientDefaults(), services.Culture);
    node.Optional = true;
    node.Enabled = false;
    node.PauseBefore = true;
    node.Review = "gradient";
    node.Run = [&services](NodeRun& run, const StepOptions& options) {
        const GradientOptions& gradient = RequiredOptions<GradientOptions>(options, "gradient");
        const std::shared_ptr<WorkPicture>& in = Required(run, "in");
        const WorkPicture::PlaneList planes = PlanesOf(*in);
        const std::vector<std::span<const float>> spans = Spans(planes);
        // Even a step that was switched on can leave the picture alone: when the assessment
        // advises against it, the same picture is handed on and the reason goes into the note.
        // With AutoSkipNebula off the assessment is not run at all.
        if (gradient.AutoSkipNebula) {
            const GradientAdvice advice =
                GradientFit::Assess(spans, in->Width(), in->Height(), run.Token, services.Culture);
            if (advice.ShouldSkip) {
                run.Note = "auto-skipped: " + advice.Reason;
                return One(in);
            }
        }
        const GradientResult result =
            Gradients::Remove(spans, in->Width(), in->Height(), gradient, services.Tools, run.Status, run.Token);
        run.Note = gradient.Describe(services.Culture);
        return One(Derived(*in, " · flattened", Copies(result.Planes), in->IsStars(), in->Numbers()));
    };
    return node;
}

WorkNode Green(const RecipeServices& services, std::string id, Edge input) {
    WorkNode node =
        ProcessNode(std::move(id), "Remove the green cast",
                    "A color camera has twice as many green pixels as red or blue, and skyglow is green, so its stack "
                    "comes out green. Few things in the sky are green, so the green above the mean of red and blue is "
                    "taken out.");
    node.SetInput("in", std::move(input));
    node.Optional = true;
    node.Run = [&services](NodeRun& run, const StepOptions&) { return GreenBody(services, run); };
    return node;
}

WorkNode FoldLuminance(const RecipeServices& services, std::string id, Edge rgb, Edge luminance) {
    WorkNode node = ProcessNode(std::move(id), "Fold L into RGB",
                                "Gives the flattened, star-balanced RGB picture the sharper detail and deeper SNR of the "
                                "flattened luminance stack.");
    node.SetInput("rgb", std::move(rgb));
    node.SetInput("lum", std::move(luminance));
    node.Run = [&services](NodeRun& run, const StepOptions&) {
        const std::shared_ptr<WorkPicture>& colour = Required(run, "rgb");
        const std::shared_ptr<WorkPicture>& lum = Required(run, "lum");
        // ApplyLuminance gets a single width and height for both pictures, so the sizes have to be
        // checked here, before the L plane is read with the dimensions of the RGB picture.
        RequireSameSize(*lum, *colour);
        const WorkPicture::PlaneList planes = PlanesOf(*colour);
        if (planes.size() != 3) {
            throw InvalidOperation("The picture '" + colour->Label() + "' is not a color picture to fold L into.");
        }
        const WorkPicture::PlaneList lumPlanes = PlanesOf(*lum);
        // Only the first plane of L is used. The result is a new picture under a fixed label,
        // marked as not stars, and it takes the numbers of the RGB input; those of L are not
        // carried on.
        LuminanceFold::Folded folded = LuminanceFold::ApplyLuminance(Spans(planes), lumPlanes.front(),
                                                                     colour->Width(), colour->Height(), services.Culture);
        run.Note = folded.Note;
        return One(WorkPicture::Of("LRGB picture", std::move(folded.Planes), colour->Width(), colour->Height(), false,
                                   colour->Numbers()));
    };
    return node;
}

WorkNode BlendHa(const RecipeServices& services, std::string id, Edge rgb, Edge ha, std::optional<Edge> oiii) {
    WorkNode node = ProcessNode(std::move(id),
                                oiii ? "Blend Ha and OIII into the picture" : "Blend Ha into the picture",
                                "Adds the Ha emission (the Ha less what the red already has) to the red, and a little "
                                "to the brightness. Done on the starless pictures, in linear data.");
    node.SetInput("rgb", std::move(rgb));
    node.SetInput("ha", std::move(ha));
    if (oiii) {
        node.SetInput("oiii", std::move(*oiii));
    }
    node.Options = StepOptions::Of(BlendDefaults(), services.Culture);
    node.PauseBefore = true;
    node.Review = "blend";
    node.Run = [&services](NodeRun& run, const StepOptions& options) {
        const HaBlendOptions& blend = RequiredOptions<HaBlendOptions>(options, "Ha blend");
        const std::shared_ptr<WorkPicture>& colour = Required(run, "rgb");
        const std::shared_ptr<WorkPicture>& ha = Required(run, "ha");
        const std::shared_ptr<WorkPicture> oiii = Optional(run, "oiii");
        RequireSameSize(*ha, *colour);
        // The number "k" comes from the alignment steps. If it is missing the ratio is NaN instead
        // of 0 or 1, so an unmeasured picture cannot be mistaken for a measured one.
        const auto ratioOf = [](const WorkPicture& picture) {
            const auto found = picture.Numbers().find("k");
            return found == picture.Numbers().end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
        };
        const WorkPicture::PlaneList planes = PlanesOf(*colour);
        const WorkPicture::PlaneList haPlanes = PlanesOf(*ha);
        // Declared outside the if because the span made below points into these planes; they have
        // to stay alive while the blend is prepared and applied.
        WorkPicture::PlaneList oiiiPlanes;
        double oiiiRatio = std::numeric_limits<double>::quiet_NaN();
        if (oiii) {
            RequireSameSize(*oiii, *colour);
            oiiiPlanes = PlanesOf(*oiii);
            oiiiRatio = ratioOf(*oiii);
        }
        const std::optional<std::span<const float>> oiiiPlane =
            oiii ? std::optional<std::span<const float>>(oiiiPlanes.front()) : std::nullopt;
        NarrowbandBlend::Plan plan =
            NarrowbandBlend::Prepare(Spans(planes), haPlanes.front(), ratioOf(*ha), colour->Width(), colour->Height(),
                                     1, oiiiPlane, oiiiRatio, services.Culture, run.Token);
        std::vector<NarrowbandBlend::Plane> blended = plan.Apply(blend);
        run.Note = plan.Note();
        return One(WorkPicture::Of(colour->Label() + (oiii ? " + Ha + OIII" : " + Ha"), std::move(blended),
                                   colour->Width(), colour->Height(), false));
    };
    return node;
}

// The look is tuned but not baked in: the planes go on unchanged, while the settings travel as
// numbers and show in the thumbnail. The output depends on the stars input; "sky" is the
// background that the description promises for the preview.
WorkNode StretchStars(const RecipeServices& services, std::string id, Edge stars, Edge sky,
                      const std::string& starsWording) {
    WorkNode node = ProcessNode(
        std::move(id), "Stretch and saturate stars",
        "Stretches and saturates " + ToAsciiLower(starsWording) +
            " separately from the background nebulosity, and softens saturated star cores so they do not show orange, "
            "yellow or reddish rings, and can take the magenta out of star halos. Pause here to tune the stars "
            "against a live preview over the background.");
    node.SetInput("in", std::move(stars));
    node.SetInput("sky", std::move(sky));
    node.Options = StepOptions::Of(StarStretchDefaults());
    node.Optional = true;
    node.PauseBefore = true;
    node.Review = "star-stretch";
    node.Run = [&services](NodeRun& run, const StepOptions& options) {
        const std::shared_ptr<WorkPicture> in = Optional(run, "in");
        // A missing stars picture is no error here: the step then has no output, and Result in
        // turn accepts having no stars layer.
        if (!in) {
            return PictureMap{};
        }
        const StarStretchOptions& stretch = RequiredOptions<StarStretchOptions>(options, "star stretch");
        run.Note = stretch.Describe(services.Culture);
        WorkPicture::NumberMap numbers = in->Numbers();
        numbers["star_brightness"] = stretch.Brightness;
        numbers["star_saturation"] = stretch.Saturation;
        numbers["star_tightness"] = stretch.Tightness;
        numbers["star_colorkeep"] = stretch.ColorKeep;
        numbers["star_coresoftness"] = stretch.CoreSoftness;
        numbers["star_strength"] = stretch.Strength;
        numbers["star_halomagenta"] = stretch.HaloMagenta;
        WorkPicture::PlaneList planes = PlanesOf(*in);
        // The layer may correct its planes in place, so it gets a copy; the step hands on the planes unchanged.
        auto layer = std::make_shared<EditLayer>(planes, in->Width(), in->Height(), StarThumbnailPreviewSize, true);
        // Moves the planes out, so it has to follow the layer, which took its copy from them. The
        // true marks the picture as stars, which Result checks before it accepts a stars layer.
        std::shared_ptr<WorkPicture> tuned = Derived(*in, " · tuned", std::move(planes), true, numbers);
        tuned->UseThumbnail(EditPipeline::Thumbnail(std::move(layer), stretch.ToLayerLook()));
        return One(std::move(tuned));
    };
    return node;
}

WorkNode Result(std::string id, Edge sky, std::optional<Edge> stars) {
    WorkNode node = ProcessNode(
        std::move(id), "Stretch and edit",
        "The editor opens with the finished picture: stretch it, set the curves and the color. When the stars were "
        "taken out they come as a layer of their own, as you set them, to edit apart from the picture; saving puts "
        "them back.");
    node.Kind = NodeKind::Result;
    node.SetInput("sky", std::move(sky));
    if (stars) {
        node.SetInput("stars", std::move(*stars));
    }
    node.Run = [](NodeRun& run, const StepOptions&) {
        const std::shared_ptr<WorkPicture>& sky = Required(run, "sky");
        PictureMap outputs{{"sky", sky}};
        // A sky that passed a skipped star removal still holds its stars: a stars layer over it would double them.
        const std::shared_ptr<WorkPicture> starsLayer = Optional(run, "stars");
        // All three must hold: a picture came in, it is flagged as stars, and the sky does not
        // carry the number "withStars". Only the presence of that number counts, not its value, so
        // a sky with withStars set to 0 also goes out without the layer.
        if (starsLayer && starsLayer->IsStars() && !sky->Numbers().contains("withStars")) {
            outputs["stars"] = starsLayer;
        }
        return outputs;
    };
    return node;
}

} // namespace halvorn::WorkflowRecipes
