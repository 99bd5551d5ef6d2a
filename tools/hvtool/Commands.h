/*
 * Declares the entry points of the subcommands, all with one signature, so that a caller can treat
 * them alike and pick one by name. The arguments are a view, not a copy: the strings behind the
 * span must outlive the call, and a command may keep references to them while it runs.
 */
#pragma once

#include <span>
#include <string>

namespace halvorn::hvtool {

// Each subcommand takes the words after its name, prints JSON on stdout and returns the exit code. A failure is
// thrown as an exception whose message the driver prints on stderr.
using Arguments = std::span<const std::string>;

int RunFitsInfo(Arguments args);
int RunFitsStats(Arguments args);
int RunFitsCopy(Arguments args);
int RunWcs(Arguments args);
int RunRecord(Arguments args);
int RunDetect(Arguments args);
int RunAnalyze(Arguments args);
int RunGrade(Arguments args);
int RunReport(Arguments args);
int RunScan(Arguments args);
int RunPreview(Arguments args);
int RunHistogram(Arguments args);
int RunStarDbBuild(Arguments args);
int RunStarDbCheck(Arguments args);
int RunStarDbListing(Arguments args);
int RunStarDbInstall(Arguments args);
int RunStarDbVersion(Arguments args);
int RunSolve(Arguments args);
int RunFrames(Arguments args);
int RunCatalogInfo(Arguments args);
int RunResolve(Arguments args);
int RunCheckTarget(Arguments args);
int RunCandidates(Arguments args);
int RunAnnotate(Arguments args);
int RunMasters(Arguments args);
int RunStacks(Arguments args);
int RunAssociation(Arguments args);
int RunExport(Arguments args);
int RunSolveMissing(Arguments args);
int RunStars(Arguments args);
int RunAlmanac(Arguments args);
int RunPlanNights(Arguments args);
int RunParseAngle(Arguments args);
int RunEveningOf(Arguments args);
int RunSyncJson(Arguments args);
int RunSyncRedact(Arguments args);
int RunWarp(Arguments args);
int RunFitTransform(Arguments args);
int RunDebayer(Arguments args);
int RunBalance(Arguments args);
int RunCalibrate(Arguments args);
int RunSkyPoly(Arguments args);
int RunRawCache(Arguments args);
int RunSynth(Arguments args);
int RunGpuInfo(Arguments args);
int RunGpuHeader(Arguments args);
int RunGpuFrame(Arguments args);
int RunGpuWarp(Arguments args);
// Edits are applied after all words are read, so their place relative to --points does not matter,
// but their order among themselves does.
int RunCurve(Arguments args);
int RunLook(Arguments args);
int RunProject(Arguments args);
int RunLayer(Arguments args);
int RunFit(Arguments args);
int RunRegister(Arguments args);
int RunStackPreview(Arguments args);
int RunStackExport(Arguments args);
int RunStarColour(Arguments args);
int RunStack(Arguments args);
int RunRender(Arguments args);
// Works from a width and height alone; no picture is opened.
int RunCropResolve(Arguments args);
int RunNeutralize(Arguments args);
int RunStamp(Arguments args);
// The two pictures may differ in size unless a difference picture is asked for.
int RunCompare(Arguments args);
int RunBuildUpCrops(Arguments args);
int RunPrepare(Arguments args);
int RunGradient(Arguments args);
int RunTools(Arguments args);
int RunWorkflow(Arguments args);
int RunSkyLevels(Arguments args);
int RunSharpen(Arguments args);
int RunRemoveStars(Arguments args);
int RunDenoise(Arguments args);
int RunDeconvolve(Arguments args);
int RunGaiaCone(Arguments args);
int RunSpccModel(Arguments args);
int RunFilterRole(Arguments args);
// Takes the role of each file from the command line and refuses colour pictures.
int RunCombine(Arguments args);
// Takes plain file names and finds the roles itself; with --describe-only it reports them and
// writes no picture.
int RunCombineFiles(Arguments args);
int RunSplitDualBand(Arguments args);
int RunHaBlend(Arguments args);
int RunNarrowbandTune(Arguments args);
int RunMosaicOptions(Arguments args);
int RunMosaic(Arguments args);
int RunAlign(Arguments args);
int RunColourCalibrate(Arguments args);

} // namespace halvorn::hvtool
