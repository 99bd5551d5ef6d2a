/*
 * Makes the steps that sharpen, reduce noise, remove stars and calibrate colors. Each factory
 * fills a WorkNode with its edge, default options and a Run body that is called later with the
 * options then in force. The three outside-tool steps go through RunTool, which hands the planes
 * to the program and sets the note; sharpening and noise reduction also carry a BuiltIn body that
 * does the work in-process. Every body returns new pictures derived from its input, except a
 * calibration that finds too little to work with, which passes the input on. The Run bodies hold a
 * reference to the services, which must outlive the nodes.
 */
#include "workflow/recipes/ProcessSteps.h"

#include "common/AsciiCase.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "edit/EditLayer.h"
#include "process/Deconvolution.h"
#include "process/StarColourCalibrator.h"
#include "process/WaveletDenoise.h"
#include "process/tools/RcAstroRun.h"
#include "workflow/recipes/RecipeServices.h"
#include "workflow/recipes/StepPictures.h"
#include "workflow/recipes/WorkflowRecipes.h"

#include <fmt/format.h>

namespace halvorn::WorkflowRecipes {
namespace {

using namespace StepPictures;

// The preview size the colour calibration works its layer at, pixels.
constexpr int CalibrationPreviewSize = 1600;

// Sets what the outside-tool steps share. The caller still has to set the input, the options and
// the Run body, and may override Optional.
WorkNode ToolNode(std::string id, std::string title, std::string description, const char* tool) {
    WorkNode node;
    node.Id = std::move(id);
    node.Title = std::move(title);
    node.Description = std::move(description);
    node.Kind = NodeKind::Tool;
    node.Tool = tool;
    node.Optional = true;
    return node;
}

// One run of an outside tool on "in"; the note names the device it ran on.
RcResult RunTool(const RecipeServices& services, const char* tool, NodeRun& run, const WorkPicture& in,
                 const std::vector<std::string>& arguments, bool stars) {
    // Kept in a local because the spans passed to the program only view these planes and must stay
    // valid for the whole run.
    const WorkPicture::PlaneList planes = PlanesOf(in);
    RcResult result = RcAstro::Run(tool, Spans(planes), in.Width(), in.Height(), arguments, stars, run.Progress,
                                   run.Status, services.Tools, run.Token, services.ReferencePeak);
    // A program that names no device leaves no note rather than a sentence missing its end.
    run.Note = result.Device.empty() ? std::string() : "on the " + ToAsciiUpper(result.Device);
    return result;
}

// The notes of the steps done without their outside tools: what ran instead.
constexpr const char* BuiltInDenoiseNote = "built-in wavelet noise reduction";

// A blur of 3.24 measured from the stars over 20 iterations reads "built-in deconvolution: 3.2 px
// blur measured from the stars, 20 iterations". With a given size the middle words drop out.
std::string BuiltInSharpenNote(const Deconvolution::Result& result) {
    return fmt::format("built-in deconvolution: {:.1f} px blur{}, {} iterations", result.Fwhm,
                       result.Measured ? " measured from the stars" : "", result.Iterations);
}

} // namespace

BlurOptions BlurDefaults() {
    // AutoPsf is on, so the PsfDiameter of 0 is a placeholder the built-in body does not read
    // until AutoPsf is switched off.
    return BlurOptions{.SharpenStars = 0.5,
                       .SharpenNonstellar = 0.5,
                       .StarHalos = 0,
                       .AutoPsf = true,
                       .PsfDiameter = 0,
                       .CorrectOnly = false};
}

DenoiseOptions DenoiseDefaults() {
    return DenoiseOptions::PanelDefaults();
}

// Only the filter profile depends on the camera kind; sensor, white reference and background
// setting are the same for both.
SpccOptions CalibrationDefaults(bool colourCamera) {
    return SpccOptions{.Mode = ColorCalibrationMode::Spcc,
                       .Sensor = SpccSensorProfile::SonyImx571Bsi,
                       .Filters = colourCamera ? SpccFilterProfile::SonyBayerOsc : SpccFilterProfile::BroadbandLrgb,
                       .WhiteReference = SpccWhiteReference::G2vSun,
                       .NeutralizeBackground = true};
}

WorkNode Blur(const RecipeServices& services, std::string id, std::string title, std::string description, Edge input) {
    WorkNode node = ToolNode(std::move(id), std::move(title), std::move(description), "bxt");
    node.SetInput("in", std::move(input));
    node.Options = StepOptions::Of(BlurDefaults(), services.Culture);
    node.Review = "tool";
    // Captures the services by reference, and reads the settings from the options passed at run
    // time, so changes made after the node was built take effect.
    node.Run = [&services](NodeRun& run, const StepOptions& options) {
        const BlurOptions& blur = RequiredOptions<BlurOptions>(options, "sharpening");
        const std::shared_ptr<WorkPicture>& in = Required(run, "in");
        const RcResult result = RunTool(services, "bxt", run, *in, blur.Arguments(), false);
        // The star flag and the recorded numbers are carried over from the input, so a sharpened
        // picture keeps its kind for the steps after it.
        return One(Derived(*in, " · sharpened", Copies(result.Planes), in->IsStars(), in->Numbers()));
    };
    // Without BlurXTerminator the step deconvolves as the editor's built-in Sharpen does: the blur measured from
    // the stars (or the size given), the strength of the non-stellar setting.
    node.BuiltIn = [](NodeRun& run, const StepOptions& options) {
        const BlurOptions& blur = RequiredOptions<BlurOptions>(options, "sharpening");
        const std::shared_ptr<WorkPicture>& in = Required(run, "in");
        const WorkPicture::PlaneList planes = PlanesOf(*in);
        // A diameter of 0 asks for the blur to be measured. With AutoPsf on, a PsfDiameter of 4 is
        // therefore ignored; with it off, 4 is passed on. SharpenStars, StarHalos and CorrectOnly
        // have no effect here.
        Deconvolution::Result result = Deconvolution::Apply(Spans(planes), in->Width(), in->Height(),
                                                            blur.AutoPsf ? 0 : blur.PsfDiameter,
                                                            blur.SharpenNonstellar, run.Progress, run.Token);
        run.Note = BuiltInSharpenNote(result);
        // The result's planes can be moved because the note, which needs the other fields, has
        // already been written.
        return One(Derived(*in, " · sharpened", std::move(result.Planes), in->IsStars(), in->Numbers()));
    };
    return node;
}

WorkNode Denoise(const RecipeServices& services, std::string id, std::string description, Edge input) {
    WorkNode node = ToolNode(std::move(id), "Reduce the noise", std::move(description), "nxt");
    node.SetInput("in", std::move(input));
    node.Options = StepOptions::Of(DenoiseDefaults(), services.Culture);
    // The step starts switched off, unlike the other steps made here, which leave Enabled at its
    // default.
    node.Enabled = false;
    node.Review = "tool";
    node.Run = [&services](NodeRun& run, const StepOptions& options) {
        const DenoiseOptions& denoise = RequiredOptions<DenoiseOptions>(options, "noise reduction");
        const std::shared_ptr<WorkPicture>& in = Required(run, "in");
        const RcResult result = RunTool(services, "nxt", run, *in, denoise.Arguments(), false);
        return One(Derived(*in, " · denoised", Copies(result.Planes), in->IsStars(), in->Numbers()));
    };
    // Without NoiseXTerminator the step reduces the noise as the editor's built-in does, with the same settings.
    node.BuiltIn = [](NodeRun& run, const StepOptions& options) {
        const DenoiseOptions& denoise = RequiredOptions<DenoiseOptions>(options, "noise reduction");
        const std::shared_ptr<WorkPicture>& in = Required(run, "in");
        const WorkPicture::PlaneList planes = PlanesOf(*in);
        WorkPicture::PlaneList denoised =
            WaveletDenoise::Apply(Spans(planes), in->Width(), in->Height(), denoise, run.Progress, run.Token);
        run.Note = BuiltInDenoiseNote;
        return One(Derived(*in, " · denoised", std::move(denoised), in->IsStars(), in->Numbers()));
    };
    return node;
}

// Yields the starless picture on "main" and, when keepStars is true, the stars on "stars". No
// BuiltIn body is set, so unlike sharpening and noise reduction this step has no in-process
// replacement.
WorkNode RemoveStars(const RecipeServices& services, std::string id, std::string title, Edge input, bool keepStars,
                     std::string description, bool optional) {
    WorkNode node = ToolNode(std::move(id), std::move(title), std::move(description), "sxt");
    node.SetInput("in", std::move(input));
    node.Options = StepOptions::Of(StarRemovalOptions{.KeepStars = keepStars, .Unscreen = false});
    // Replaces the true that ToolNode set, so a recipe can make star removal a required step.
    node.Optional = optional;
    // keepStars is captured as well as stored in the options: the program's arguments come from
    // the options, but the output ports follow the captured value, so edges such as
    // "stars_rgb:stars" keep their port.
    node.Run = [&services, keepStars](NodeRun& run, const StepOptions& options) {
        const StarRemovalOptions& removal = RequiredOptions<StarRemovalOptions>(options, "star removal");
        const std::shared_ptr<WorkPicture>& in = Required(run, "in");
        const RcResult result = RunTool(services, "sxt", run, *in, removal.Arguments(), keepStars);
        PictureMap outputs{{"main", Derived(*in, " · starless", Copies(result.Planes), false, in->Numbers())}};
        if (keepStars) {
            // Fails here, where the cause is known, and not later in the step that reads the
            // "stars" port.
            if (!result.Stars) {
                throw ToolError("The star remover gave back no stars picture.");
            }
            outputs["stars"] = Derived(*in, " · stars", Copies(*result.Stars), true, in->Numbers());
        }
        return outputs;
    };
    return node;
}

// The body works on an edit layer made from the input planes, lets the calibrator measure it, and
// takes the corrected planes from the result. It runs in-process, so the node is a Process and not
// a Tool.
WorkNode ColorCalibrate(const RecipeServices& services, std::string id, std::string title, Edge input,
                        bool colourCamera) {
    WorkNode node;
    node.Id = std::move(id);
    node.Title = std::move(title);
    node.Description =
        "Calibrates linear red and blue star and nebula colors against Gaia DR3 spectrophotometry (SPCC) using your "
        "camera's QE curve and filter passbands (or the Planckian stellar locus when offline) right before the stars "
        "are extracted.";
    node.Kind = NodeKind::Process;
    node.SetInput("in", std::move(input));
    node.Options = StepOptions::Of(CalibrationDefaults(colourCamera));
    node.Optional = true;
    node.Review = "color";
    node.Run = [&services, colourCamera](NodeRun& run, const StepOptions& options) {
        // Settings of another kind fall back to the defaults for this camera, where the tool steps
        // would throw through RequiredOptions.
        const SpccOptions* given = options.As<SpccOptions>();
        const SpccOptions chosen = given ? *given : CalibrationDefaults(colourCamera);
        const std::shared_ptr<WorkPicture>& in = Required(run, "in");
        const EditLayer layer(PlanesOf(*in), in->Width(), in->Height(), CalibrationPreviewSize, false);
        const StarColourCalibrator calibrator(services.Solver, services.Catalogue, services.Culture);
        const std::optional<StarColorCalibrationResult> result =
            calibrator.Calibrate(layer, nullptr, CalibrationPreviewSize, std::nullopt, chosen, run.Status, run.Token);
        // Having too few stars is not an error: the input picture itself is passed on
        // uncalibrated, so the steps that follow still get a "main" picture, and the note tells
        // the user why.
        if (!result || !result->Sky) {
            run.Note = "Skipped: too few unsaturated stars in the picture to calibrate.";
            return One(in);
        }
        // The report is given the chosen settings too, so that after a fallback it is formatted
        // with the defaults that were really used.
        run.Note = result->FormatReport(chosen);
        return One(Derived(*in, " · color-calibrated", result->Sky->Planes(), in->IsStars(), in->Numbers()));
    };
    return node;
}

} // namespace halvorn::WorkflowRecipes
