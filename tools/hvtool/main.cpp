/*
 * Turns a command line into one function call: the first word is looked up in a table by its exact
 * name, and the words after it are handed to that entry's function as strings. The number the
 * function returns becomes the exit status of the process. The same table supplies the usage text,
 * so what can be run and what is listed come from one place. A std::exception that leaves a
 * command is caught here and ends as a message on stderr with status 1, while a missing or unknown
 * command name gives the usage and status 2.
 */
#include "Commands.h"
#include "UserMessage.h"

#include "common/EchoedText.h"

#include <cstdio>
#include <exception>
#include <fmt/format.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace halvorn::hvtool;

// One row of the command table. It is a plain aggregate, so the rows are filled by position: name,
// usage, function. Changing the order of the fields means changing every row.
struct Command {
    // The word typed after hvtool. Like Usage, it is a view that owns nothing, which works because
    // the rows point at string literals that live as long as the process.
    std::string_view Name;
    // Begins with the command's own name, because PrintUsage puts only "hvtool " in front of it.
    // The text is for reading only: nothing here parses it or checks the words against it, so an
    // option added to a command has to be added here by hand.
    std::string_view Usage;
    // Receives the words after the command name and returns the exit status. A plain function
    // pointer is enough, since a row carries no state, and it lets the table be a compile-time
    // constant.
    int (*Run)(Arguments);
};

// The order of the rows is the order of the usage listing and of the lookup. The lookup stops at
// the first equal name, so a second row with the same name would be listed but never run. A new
// command needs one row here and a function with the signature of Run.
constexpr Command CommandTable[] = {
    {"fits-info", "fits-info FILE", RunFitsInfo},
    {"fits-stats", "fits-stats FILE", RunFitsStats},
    {"fits-copy", "fits-copy IN OUT [--card KEY=VALUE ...]", RunFitsCopy},
    {"wcs", "wcs FILE --pix X Y | --sky RA DEC", RunWcs},
    {"record", "record FILE.json", RunRecord},
    {"detect", "detect FILE", RunDetect},
    {"analyze", "analyze FILE... [--profile NAME] [--reject-for KIND ...]", RunAnalyze},
    {"grade", "grade DIR_OR_FILES... [--profile NAME] [--reject-for KIND ...]", RunGrade},
    {"report", "report DIR_OR_FILES... [--target NAME] [--night YYYY-MM-DD] [--text] [--profile NAME] [--reject-for KIND ...]",
     RunReport},
    {"scan", "scan DIR... [--db FILE]", RunScan},
    {"preview", "preview FILE OUT.png [--stars] [--width N]", RunPreview},
    {"histogram", "histogram FILE", RunHistogram},
    {"stardb-build", "stardb-build --stars CATALOGUE.csv --out FILE.vddb [--format 1|2] [--fov DEG,DEG...]",
     RunStarDbBuild},
    {"stardb-check", "stardb-check FILE", RunStarDbCheck},
    {"stardb-listing", "stardb-listing URL", RunStarDbListing},
    {"stardb-install", "stardb-install (--listing URL | --file PATH [--version TEXT]) [--folder DIR]",
     RunStarDbInstall},
    {"stardb-version", "stardb-version [--folder DIR]", RunStarDbVersion},
    {"solve", "solve FILE [--db FILE | --folder DIR] [--from-pixels] [--picture]", RunSolve},
    {"solve-missing", "solve-missing DIR_OR_FILES... [--db FILE | --folder DIR] [--check-targets]", RunSolveMissing},
    {"stars", "stars FILE [--max N]", RunStars},
    {"frames", "frames DIR... [--subfolders] [--no-raw]", RunFrames},
    {"catalog-info", "catalog-info", RunCatalogInfo},
    {"resolve", "resolve NAME... [--find]", RunResolve},
    {"check-target", "check-target NAME RA DEC FOVW FOVH", RunCheckTarget},
    {"candidates", "candidates RA DEC FOVW FOVH [--count N]", RunCandidates},
    {"annotate", "annotate FILE [--stars] [--visible] [--png OUT.png] [--width N]", RunAnnotate},
    {"masters", "masters scan DIR [--remember] | candidates LIGHT --kind KIND [--flat-exposure S] [--db FILE]",
     RunMasters},
    {"stacks", "stacks list|prune [--keep N] [--db FILE]", RunStacks},
    {"association", "association status|register|unregister [--exe PATH]", RunAssociation},
    {"export", "export IN OUT.jpg|OUT.jxl", RunExport},
    {"almanac", "almanac TIME --lat L --lon L [--ra RA --dec DEC]", RunAlmanac},
    {"plan-nights",
     "plan-nights EVENING COUNT --ra RA --dec DEC --lat L --lon L --min-alt A [--moon broadband|narrowband] "
     "[--earliest TIME]",
     RunPlanNights},
    {"parse-angle", "parse-angle TEXT [--hours]", RunParseAngle},
    {"evening-of", "evening-of TIME --lon L", RunEveningOf},
    {"sync-json", "sync-json RECORD [--body FILE]", RunSyncJson},
    {"sync-redact", "sync-redact TEXT", RunSyncRedact},
    {"warp", "warp IN OUT --transform Ar Ai Br Bi [Sx Sy] [--undershoot V] [--stack-align]", RunWarp},
    {"fit-transform", "fit-transform PAIRS.json [--affine ITERATIONS]", RunFitTransform},
    {"debayer", "debayer IN OUT [--bilinear]", RunDebayer},
    {"balance", "balance FILE OUT.fits", RunBalance},
    {"calibrate", "calibrate LIGHT OUT [--dark F] [--bias F] [--flat F] [--dark-flat F] [--exposure SECONDS]",
     RunCalibrate},
    {"skypoly", "skypoly MEDIANS.json", RunSkyPoly},
    {"raw-cache", "raw-cache FILE... [--keep DIR]", RunRawCache},
    {"synth", "synth field|masters|session --out DIR [--seed N] [options: run without arguments to list them]",
     RunSynth},
    {"gpu-info", "gpu-info", RunGpuInfo},
    {"gpu-header", "gpu-header FILE...", RunGpuHeader},
    {"gpu-frame",
     "gpu-frame FILE [--backend opencl|processor] [--bias F] [--dark F] [--flat F] [--dark-flat F] "
     "[--debayer super|bilinear|mhc] [--out OUT.fits]",
     RunGpuFrame},
    {"gpu-warp",
     "gpu-warp IN OUT --transform Ar Ai Br Bi [Sx Sy] [--bicubic] [--undershoot L] "
     "[--backend opencl|processor]",
     RunGpuWarp},
    {"curve", "curve --points \"x,y;x,y;...\" [--lut N] [--eval X...] [--move I x,y] [--remove I] [--add x,y]",
     RunCurve},
    {"look", "look [--kind sky|stars] [--identity-merged] [--set NAME=VALUE...]", RunLook},
    {"project", "project list [--root DIR] | show FOLDER | safe-name TEXT... | new-folder NAME [--root DIR]",
     RunProject},
    {"layer",
     "layer IN OUT (--turn left|right|180|mirror|flip | --rotate DEG | --crop X Y W H [--angle DEG] | "
     "--autocrop) [--stars]",
     RunLayer},
    {"fit", "fit PICTURE [--stars STARS] [--look FILE] [--stars-look FILE] [--full] [--after LAYER2]", RunFit},
    {"register",
     "register REF FRAME... [--min-scale S] [--max-scale S] [--min-matches N] [--tolerance PX] | "
     "register --stars REF.json FRAME.json... [same options]",
     RunRegister},
    {"stack-preview", "stack-preview STACK OUT.png [--side N] [--level 0|1|2]", RunStackPreview},
    {"stack-export", "stack-export STACK OUT.png [--side N] [--level 0|1|2]", RunStackExport},
    {"star-colour", "star-colour STACK", RunStarColour},
    {"prepare", "prepare FRAME OUT [--dark F] [--bias F] [--flat F] [--dark-flat F] [--exposure S] [--bilinear]",
     RunPrepare},
    {"stack",
     "stack FRAMES_OR_DIR... --out STACK.fits [--report REPORT.json] [--dark F] [--bias F] [--flat F] "
     "[--dark-flat F] [--exposure S] [--reference N] [--no-reject] [--no-weights] [--no-normalize] [--bilinear] "
     "[--kappa LOW HIGH] [--min-matches N] [--buildup DIR] [--crop-centre X Y] [--threads N] [--gpu|--cpu] "
     "[--auto-reference] [--slab-rows N] [--slab-device-budget BYTES] [--slab-host-limit BYTES]",
     RunStack},
    {"render",
     "render PICTURE OUT.(png|tif) [--stars STARS] [--look FILE] [--stars-look FILE] [--preview | --crop X Y "
     "W H | --full] [--merged] [--hide-stars] [--hide-sky] [--threads N]",
     RunRender},
    {"crop-resolve", "crop-resolve WIDTH HEIGHT --options FILE [--bounds X Y W H]", RunCropResolve},
    {"neutralize", "neutralize IN OUT --at X Y", RunNeutralize},
    {"stamp",
     "stamp IN OUT --offset DX DY --radius R [--hardness H] [--opacity O] [--heal] --path \"x,y;x,y;...\" "
     "[--undo OUT2]",
     RunStamp},
    {"compare",
     "compare A.fits B.fits [--label-a T] [--label-b T] [--frames-a N] [--frames-b N] [--diff OUT.png] [--side N]",
     RunCompare},
    {"buildup-crops",
     "buildup-crops REPORT.json --centre X Y --out DIR [--dark F] [--bias F] [--flat F] [--dark-flat F]",
     RunBuildUpCrops},
    {"gradient",
     "gradient IN (OUT | --assess-only) [--options JSON] [--model MODEL.fits] [--graxpert PATH] [--decimal-comma]",
     RunGradient},
    {"tools",
     "tools [--graxpert PATH] [--id X] [--rc-astro P] [--starnet P] [--deepsnr P] [--star-removal auto|rcastro|starnetastro] "
     "[--noise-reduction auto|rcastro|starnetastro] [--reference-peak V] [--time-limit S]",
     RunTools},
    {"workflow",
     "workflow GRAPH.json [--cache DIR] [--rc-astro P] [--starnet P] [--deepsnr P] "
     "[--star-removal auto|rcastro|starnetastro] [--noise-reduction auto|rcastro|starnetastro] [--reference-peak V] [--time-limit S] "
     "COMMAND [; COMMAND]...\n"
     "  hvtool workflow suggest [--filters LETTERS] [--camera] [--dual-band] [--dual-band-sii] [--panels N]\n"
     "  hvtool workflow RECIPE --inputs INPUTS.json --cache DIR [--gaia-hosts A,B,C] [--db FILE | --folder DIR] "
     "[outside-tool flags] COMMAND [; COMMAND]... (save FILE --target NAME, load FILE)",
     RunWorkflow},
    {"sky-levels", "sky-levels IN", RunSkyLevels},
    {"sharpen", "sharpen IN OUT [--options JSON] [--rc-astro P] [--starnet P] [--deepsnr P] [--star-removal auto|rcastro|starnetastro] "
     "[--noise-reduction auto|rcastro|starnetastro] [--reference-peak V] [--time-limit S]", RunSharpen},
    {"remove-stars",
     "remove-stars IN OUT [--stars STARS.fits] [--options JSON] [--rc-astro P] [--starnet P] [--deepsnr P] [--star-removal auto|rcastro|starnetastro] "
     "[--noise-reduction auto|rcastro|starnetastro] [--reference-peak V] [--time-limit S]",
     RunRemoveStars},
    {"denoise", "denoise IN OUT [--options JSON] [--outside] [--rc-astro P] [--starnet P] [--deepsnr P] [--star-removal auto|rcastro|starnetastro] "
     "[--noise-reduction auto|rcastro|starnetastro] [--reference-peak V] [--time-limit S]", RunDenoise},
    {"deconvolve", "deconvolve IN OUT [--fwhm PX] [--strength S]", RunDeconvolve},
    {"gaia-cone", "gaia-cone RA DEC RADIUS [--gaia-hosts A,B,C] [--attempt-seconds S]", RunGaiaCone},
    {"spcc-model", "spcc-model (--ratios BPRP... | --guess FITS [--colour]) [--options JSON]", RunSpccModel},
    {"align", "align IN REF OUT", RunAlign},
    {"colour-calibrate",
     "colour-calibrate IN OUT [--stars STARS STARS_OUT] [--options JSON] [--no-plate] [--db FILE | --folder DIR] "
     "[--gaia-hosts A,B,C] [--attempt-seconds S]",
     RunColourCalibrate},
    {"filter-role", "filter-role NAME... [--colour-camera]", RunFilterRole},
    {"combine",
     "combine --palette rgb|lrgb|hoo|sho ROLE=FILE... --out LINEAR.fits [--tiff STRETCHED.tif] [--png PREVIEW.png "
     "[--preview-width N]] [--calibrate [--options SPCC_JSON] [--gaia-hosts A,B,C] [--db FILE | --folder DIR]]",
     RunCombine},
    {"combine-files",
     "combine-files FILE... --palette rgb|lrgb|hoo|sho (--out LINEAR.fits [--tiff STRETCHED.tif] | --describe-only) "
     "[--role FILE=LETTER]... [--gaia-hosts A,B,C]",
     RunCombineFiles},
    {"split-dualband", "split-dualband IN --line-out LINE.fits --oiii-out OIII.fits [--line-name Ha|SII]",
     RunSplitDualBand},
    {"ha-blend",
     "ha-blend RGB.fits HA.fits OUT.fits [--oiii OIII.fits] [--k-ha V] [--k-oiii V] [--options JSON] [--bin N]",
     RunHaBlend},
    {"nb-tune", "nb-tune IN.fits OUT.fits --palette hoo|sho [--options JSON] [--bin N]", RunNarrowbandTune},
    {"mosaic-options", "mosaic-options [JSON] [--decimal-comma]", RunMosaicOptions},
    {"mosaic",
     "mosaic PANEL... --out OUT.fits [--options JSON] [--label PANEL=TEXT]... [--db FILE | --folder DIR] [--plan-only] "
     "[--preview PREVIEW.fits [--preview-width N]] [--trims TRIMS.json --trimmed-out OUT2.fits]",
     RunMosaic},
};

// The caller picks the stream: stdout when the listing was asked for with --help, stderr when it
// accompanies an error, so that an error does not mix the listing into output that is being piped
// elsewhere.
void PrintUsage(std::FILE* stream) {
    fmt::print(stream, "usage: hvtool COMMAND ARGS...\n");
    for (const auto& command : CommandTable) {
        // The usage goes in as an argument and not as the format string, so a brace in it would be
        // printed as it stands. The row for fits-info comes out as "  hvtool fits-info FILE". A
        // row with several forms, such as workflow, holds its own line breaks followed by "
        // hvtool ", which keeps its later forms aligned with the other rows.
        fmt::print(stream, "  hvtool {}\n", command.Usage);
    }
}

} // namespace

// Statuses set here are 0 for --help, 1 for an exception out of a command and 2 for a missing or
// unknown command name; in every other case the status is the command's own.
int main(int argc, char* argv[]) {
    // This test has to come first: without a command word argv[1] is no string to read, and the
    // range starting at argv + 2 further down would begin beyond its end.
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    // A view into argv, which stays valid until the process ends, so no copy is needed.
    const std::string_view name = argv[1];
    // Only the first word is tested. In "hvtool scan --help" the name is "scan", and "--help" is
    // passed on to RunScan like any other word.
    if (name == "--help") {
        PrintUsage(stdout);
        return 0;
    }
    // Skips the program name and the command name. "hvtool wcs a.fits --pix 10 20" has argc 6 and
    // gives the four words "a.fits", "--pix", "10" and "20". With a command name alone argc is 2,
    // both ends of the range are equal and the list is empty; whether that is acceptable is left
    // to the command.
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& command : CommandTable) {
        // The whole name must match, including case. "stack" therefore does not run
        // "stack-preview", and a shortened name such as "hist" is unknown and not taken for
        // "histogram".
        if (command.Name == name) {
            // The try covers the command's run and nothing else, so a command can report a failure
            // simply by throwing, without printing or choosing a status itself. Only types derived
            // from std::exception are caught.
            try {
                // Returning from inside the loop ends the search, so at most one command runs per
                // process.
                return command.Run(args);
            } catch (const std::exception& error) {
                // The message goes to stderr, which leaves stdout holding only what the command
                // had printed before it failed.
                fmt::print(stderr, "{}\n", UserMessage(error));
                return 1;
            }
        }
    }
    // Reached only when no row matched, because a match returns from within the loop. The typed
    // name is passed through EchoedText before it is printed.
    fmt::print(stderr, "hvtool: unknown command '{}'\n", halvorn::EchoedText(name));
    PrintUsage(stderr);
    return 2;
}
