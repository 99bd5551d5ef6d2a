/*
 * Builds the steps that bring pictures into a workflow, and two that join several planes into one
 * picture. An input step copies a provider function out of the workflow's inputs and calls it when
 * it runs, handing on the status receiver and stop token; a missing provider or an empty answer
 * fails the step then, not while the workflow is being built. The joining steps read named inputs,
 * check that the sizes agree and pass the planes to the color code. They don't line anything up,
 * so their inputs must already share the same pixels.
 */
#include "workflow/recipes/InputSteps.h"

#include "colour/ColourCombine.h"
#include "colour/DualBandExtract.h"
#include "common/StopBoundContext.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "process/PictureAlign.h"
#include "workflow/recipes/RecipeServices.h"
#include "workflow/recipes/StepPictures.h"
#include "workflow/recipes/StepRecords.h"
#include "workflow/recipes/WorkflowRecipes.h"

#include <stdexcept>

namespace halvorn::WorkflowRecipes {
namespace {

using namespace StepPictures;

const char* const StackDescription = "The filter's stack, made from its good frames when it does not exist yet.";
const char* const OiiiJoinDescription =
    "Both dual-band filters pass the OIII, so each holds a picture of it. They are joined weighted by their noise "
    "(the deeper one counts more), which gives the OIII, the faintest channel, the time of both filters.";

// A provider that gave nothing is a fault of the caller's provider; the step fails with a sentence, not a crash.
std::shared_ptr<WorkPicture> Given(std::shared_ptr<WorkPicture> picture, const std::string& what) {
    if (!picture) {
        throw InvalidOperation("The " + what + " could not be made.");
    }
    return picture;
}

WorkNode InputNode(std::string id, std::string title, std::string description) {
    WorkNode node;
    node.Id = std::move(id);
    node.Title = std::move(title);
    node.Description = std::move(description);
    node.Kind = NodeKind::Input;
    return node;
}

// Joins the names in the order of the channels, with a comma between two names and none in front
// of the first.
std::string JoinedRoleNames(const std::vector<std::pair<char, Edge>>& channels) {
    std::string names;
    for (const auto& [role, edge] : channels) {
        names += (names.empty() ? "" : ", ") + RoleDisplayName(role);
    }
    return names;
}

// Four panels with one trim give "4 panels", the size, then "1 panel fine-tuned"; two trims give
// "2 panels fine-tuned". A missing trim list and an empty one both leave the last part out.
std::string StitchNote(int panelCount, const WorkPicture& picture, const MosaicOptions& options) {
    std::string note = std::to_string(panelCount) + " panels · " + SizeText(picture.Width(), picture.Height());
    const std::size_t trims = options.PanelTrims ? options.PanelTrims->size() : 0;
    if (trims > 0) {
        note += " · " + std::to_string(trims) + " panel" + (trims == 1 ? "" : "s") + " fine-tuned";
    }
    return note;
}

} // namespace

const char* const CameraStackDescription =
    "The stack of the target's color camera frames, all nights together, debayered and balanced: stacked first when "
    "it does not exist yet.";

// Used twice for a mosaic input: as the options stored on the step, and as the fallback when the
// step runs without any. A default changed here changes both.
MosaicOptions StitchDefaults() {
    return MosaicOptions{.Projection = MosaicProjection::GnomonicTan,
                         .ScaleFactor = 1.0,
                         .FeatherFraction = 0.18,
                         .EqualizeBackground = true,
                         .MultiBandBlend = true,
                         .MaxOutputDimension = 12000,
                         .FlattenPanelsFirst = true,
                         .EqualizePanelFrameCounts = false,
                         .PanelTrims = std::nullopt,
                         .PanelGradientMethod = GradientMethod::BuiltIn,
                         .PanelGradientDegree = 2,
                         .PanelGradientDivide = false,
                         .PanelGradientLocal = false,
                         .PanelGradientSmoothing = 0.3,
                         .EdgeCropFraction = 0.025};
}

// The provider is copied into the Run function, so the step does not depend on the inputs object
// staying alive.
WorkNode CameraInput(std::string id, std::string title, const WorkflowInputs& inputs) {
    WorkNode node = InputNode(std::move(id), std::move(title), CameraStackDescription);
    node.Run = [provider = inputs.CameraStack](NodeRun& run, const StepOptions&) {
        if (!provider) {
            throw InvalidOperation("The target has no color camera frames.");
        }
        return One(Given(provider(run.Status, run.Token), "color camera stack"));
    };
    return node;
}

// Gives two pictures from one provider call: the line on port "main", the OIII on port "oiii". The
// line name only goes into the description; which line the picture holds is up to the provider
// passed in.
WorkNode DualInput(std::string id, std::string title, const std::string& lineName,
                   std::function<WorkflowInputs::LinePair(const StatusReceiver&, std::stop_token)> provider) {
    WorkNode node = InputNode(
        std::move(id), std::move(title),
        "The color camera's stack through the dual-band filter, made when it does not exist yet. Its red pixels see "
        "the " + lineName + " and its green and blue pixels the OIII, so the stack is split into a " + lineName +
            " picture and an OIII picture (green and blue joined by their noise, which is better than either).");
    node.Run = [provider = std::move(provider)](NodeRun& run, const StepOptions&) {
        if (!provider) {
            throw InvalidOperation("The target has no dual-band frames.");
        }
        auto [line, oiii] = provider(run.Status, run.Token);
        // Used here as a check alone: it throws when a picture is missing, and the copy it returns
        // is dropped. Both must pass before the size is read below.
        Given(line, "dual-band stack");
        Given(oiii, "dual-band stack");
        // Has to come before the return, which moves the line picture away and leaves this pointer
        // empty.
        run.Note = SizeText(line->Width(), line->Height()) + " px";
        return PictureMap{{"main", std::move(line)}, {"oiii", std::move(oiii)}};
    };
    return node;
}

WorkNode ColourInput(std::string id, std::string title, ColourPalette palette, const WorkflowInputs& inputs) {
    WorkNode node = InputNode(std::move(id), std::move(title),
                              "The target's " + Palettes::Name(palette) +
                                  " color picture, made from its stacks (stacked first when a filter has none), lined "
                                  "up and balanced.");
    // The palette the workflow was built with is the starting setting, with the signal-to-noise
    // matching off.
    node.Options = StepOptions::Of(ColourInputOptions{.Palette = palette, .MatchRgbSnr = false});
    node.Run = [provider = inputs.ColourPicture, palette](NodeRun& run, const StepOptions& options) {
        // The settings handed over at run time win, palette included. When there are none of this
        // type, the same defaults as on the node are built from the captured palette.
        const ColourInputOptions* given = options.As<ColourInputOptions>();
        const ColourInputOptions chosen = given ? *given : ColourInputOptions{.Palette = palette, .MatchRgbSnr = false};
        if (!provider) {
            throw InvalidOperation("The target's color picture cannot be made here.");
        }
        return One(Given(provider(chosen, run.Status, run.Token), "color picture"));
    };
    return node;
}

// The role is recorded in the step's options, but Run uses the one captured here and does not look
// at the options it gets.
WorkNode StackInput(std::string id, char role, std::string title, const WorkflowInputs& inputs) {
    WorkNode node = InputNode(std::move(id), std::move(title), StackDescription);
    node.Options = StepOptions::Of(StackRoleOption{.Role = role});
    node.Run = [provider = inputs.Stack, role](NodeRun& run, const StepOptions&) {
        if (!provider) {
            throw InvalidOperation("The target's stacks cannot be made here.");
        }
        return One(Given(provider(role, run.Status, run.Token), RoleDisplayName(role) + " stack"));
    };
    return node;
}

// The panel count serves the description and the note; it is not passed to the provider, which
// gets the role and the stitching options.
WorkNode MosaicFilterInput(std::string id, char role, std::string title, int panelCount, const WorkflowInputs& inputs,
                           const NumberCulture& culture) {
    WorkNode node = InputNode(
        std::move(id), std::move(title),
        "Automatically stacks every panel's " + RoleDisplayName(role) + " frames (when not stacked yet) and stitches all " +
            std::to_string(panelCount) +
            " panels onto the shared celestial mosaic canvas with background equalization and feather blending. Any "
            "per-panel fine-tuning you apply is remembered here.");
    node.Options = StepOptions::Of(StitchDefaults(), culture);
    // The step may be set to pause when it is done, for instance to fine-tune the panels, but
    // starts out not pausing.
    node.CanPauseAfter = true;
    node.PauseAfter = false;
    node.Run = [provider = inputs.MosaicFilter, role, panelCount](NodeRun& run, const StepOptions& options) {
        const MosaicOptions* given = options.As<MosaicOptions>();
        const MosaicOptions chosen = given ? *given : StitchDefaults();
        if (!provider) {
            throw InvalidOperation("The target is no mosaic.");
        }
        std::shared_ptr<WorkPicture> mosaic =
            Given(provider(role, chosen, run.Progress, run.Status, run.Token), RoleDisplayName(role) + " mosaic");
        // The note uses the options that were really applied, and has to be written before the
        // picture is moved into the result.
        run.Note = StitchNote(panelCount, *mosaic, chosen);
        return One(std::move(mosaic));
    };
    return node;
}

// Turns one-plane pictures of a single size into one linear color picture. Each role letter
// doubles as the name of its input and as the key of its plane, so a role should occur once in the
// list.
WorkNode CombineMosaicChannels(const RecipeServices& services, std::string id, std::string title,
                               ColourPalette palette, const std::vector<std::pair<char, Edge>>& channels,
                               std::optional<std::string> description, std::optional<std::string> label) {
    // Caught while building, because the step takes the first role for granted when it runs.
    if (channels.empty()) {
        throw std::invalid_argument("A channel combination needs at least one channel.");
    }
    WorkNode node;
    node.Id = std::move(id);
    node.Title = std::move(title);
    node.Description = description ? *description
                                   : "Combines the stitched " + JoinedRoleNames(channels) +
                                         " filter mosaics (already registered on the same celestial canvas) into a "
                                         "linear, sky-balanced " +
                                         Palettes::Name(palette) + " mosaic.";
    node.Kind = NodeKind::Process;
    // Keeps the channels' order for the run: S, H, O gives "SHO" and the inputs "S", "H" and "O".
    std::string roles;
    for (const auto& [role, edge] : channels) {
        node.SetInput(std::string(1, role), edge);
        roles += role;
    }
    node.Options = StepOptions::Of(PaletteOption{.Palette = palette});
    // The services are held by reference and must outlive the node; palette, roles and label are
    // copies.
    node.Run = [&services, palette, roles, label](NodeRun& run, const StepOptions&) {
        // The first channel sets the size of the canvas, and the message below names the first
        // picture that differs from it.
        const WorkPicture& first = *Required(run, std::string(1, roles.front()));
        const int width = first.Width();
        const int height = first.Height();
        std::map<char, std::vector<float>> planes;
        for (const char role : roles) {
            const WorkPicture& picture = *Required(run, std::string(1, role));
            if (picture.Width() != width || picture.Height() != height) {
                throw InvalidOperation(picture.Label() + " (" + SizeText(picture.Width(), picture.Height()) +
                                       ") does not match the mosaic canvas (" + SizeText(width, height) + ").");
            }
            // One plane stands for each role; if a picture has more, the others are not used.
            planes[role] = std::move(PlanesOf(picture).front());
        }
        const char anchorRole = Palettes::AnchorRole(palette);
        // The palette's preferred channel is taken when it is among the inputs, otherwise the
        // first one. With roles "HO", a preferred S would fall back to H.
        const char anchor = roles.find(anchorRole) != std::string::npos ? anchorRole : roles.front();
        run.Status("Measuring stars on the stitched " + RoleDisplayName(anchor) + " mosaic…");
        // One channel's stars serve the whole combination, which holds because the pictures share
        // the same pixels.
        const std::vector<std::span<const float>> anchorPlane{planes.at(anchor)};
        const std::vector<Star> stars = PictureAlign::FindStars(anchorPlane, width, height);
        ThrowIfStopped(run.Token);
        run.Status("Combining stitched filter mosaics into " + Palettes::Name(palette) + "…");
        // These are views into the planes above and not copies, so the planes must stay in place
        // until the combination is done.
        ColourCombine::Planes spans;
        for (const auto& [role, plane] : planes) {
            spans[role] = plane;
        }
        const ColourCombine combine(services.Solver, &services.Catalogue, services.Culture);
        ColourCombineResult combined =
            combine.Combine(palette, spans, width, height, stars, std::nullopt, std::nullopt, run.Token);
        // The combination's own note is preferred; the size is shown when it has nothing to say.
        run.Note = combined.Note.empty() ? SizeText(width, height) + " px" : combined.Note;
        return One(WorkPicture::Of(label ? *label : Palettes::Name(palette) + " mosaic", std::move(combined.Linear),
                                   width, height, false));
    };
    return node;
}

// Joins two OIII pictures into one plane, weighted by their noise. Equal size is checked but not
// that the stars coincide, so lining up one input on the other is left to an earlier step.
WorkNode CombineOiii(const RecipeServices& services, std::string id, std::string title, Edge a, Edge b) {
    WorkNode node;
    node.Id = std::move(id);
    node.Title = std::move(title);
    node.Description = OiiiJoinDescription;
    node.Kind = NodeKind::Process;
    node.SetInput("a", std::move(a));
    node.SetInput("b", std::move(b));
    node.Run = [&services](NodeRun& run, const StepOptions&) {
        const WorkPicture& first = *Required(run, "a");
        const WorkPicture& second = *Required(run, "b");
        if (first.Width() != second.Width() || first.Height() != second.Height()) {
            throw InvalidOperation(first.Label() + " (" + SizeText(first.Width(), first.Height()) + ") and " +
                                   second.Label() + " (" + SizeText(second.Width(), second.Height()) +
                                   ") are not of one size.");
        }
        const WorkPicture::PlaneList planesA = PlanesOf(first);
        const WorkPicture::PlaneList planesB = PlanesOf(second);
        // Takes the first plane of each picture and gives back the joined plane with its noise,
        // which is reported to one decimal: 12.34 shows as 12.3 where the decimal sign is a point.
        auto [joined, noise] =
            DualBandExtract::CombineOiiiPlanes(planesA.front(), planesB.front(), first.Width(), first.Height());
        run.Note = "noise " + services.Culture.Format(noise, "0.0") + " after joining";
        WorkPicture::PlaneList planes;
        planes.push_back(std::move(joined));
        return One(WorkPicture::Of("OIII of both filters", std::move(planes), first.Width(), first.Height(), false));
    };
    return node;
}

} // namespace halvorn::WorkflowRecipes
