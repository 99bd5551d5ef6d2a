#pragma once

#include "Session.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {
struct MosaicSetup;
class MosaicViewModel;
} // namespace halvorn::app

class QImage;

namespace halvorn::app {
enum class MasterKind;
class FrameRow;
class NightMastersRow;
struct MasterOption;
struct InsetLayout;
class MenuModel;
} // namespace halvorn::app

namespace halvorn::hvvm {

struct Command {
    std::string_view Name;
    std::string_view Usage;
    Json (*Run)(Session&, const Arguments&);
};

// The commands of the main view model's state, colours, target names and folder picker.
Json RunState(Session& session, const Arguments& args);
Json RunNightMap(Session& session, const Arguments& args);
Json RunFilterColour(Session& session, const Arguments& args);
Json RunGuess(Session& session, const Arguments& args);
Json RunPicker(Session& session, const Arguments& args);
// Any property, by its plain name or as "Panel.Name", read or written; the panel models and their sizes.
Json RunGet(Session& session, const Arguments& args);
// A command by its name run (its parameter as text, or the index of a list's item), then the view model idle; the
// defaults sliders go back to.
Json RunCommand(Session& session, const Arguments& args);
Json RunDefault(Session& session, const Arguments& args);
// The about card's star field of a size: its stars and halos, and the picture.
Json RunStarField(Session& session, const Arguments& args);
// The close-ups' layout of a picture size for marks read from JSON, with the panel order (InsetCommands.cpp).
Json RunInsetsLayout(Session& session, const Arguments& args);
// The Annotate view (AnnotateCommands.cpp): each waits until the view is idle and prints its state.
Json RunAnnotateOpen(Session& session, const Arguments& args);
Json RunAnnotateSet(Session& session, const Arguments& args);
Json RunAnnotatePreset(Session& session, const Arguments& args);
Json RunAnnotateChoose(Session& session, const Arguments& args);
Json RunAnnotateShow(Session& session, const Arguments& args);
Json RunAnnotateSave(Session& session, const Arguments& args);
Json RunAnnotateCopy(Session& session, const Arguments& args);
Json RunAnnotateClear(Session& session, const Arguments& args);
Json RunAnnotateLayout(Session& session, const Arguments& args);
Json RunSet(Session& session, const Arguments& args);
Json RunPanels(Session& session, const Arguments& args);
Json RunRow(Session& session, const Arguments& args);
// The frame list: rows made from files as a scan makes them, and the list's filters, view, selection and mode.
Json RunInsert(Session& session, const Arguments& args);
Json RunList(Session& session, const Arguments& args);
// The scan and the grading: scan, rows, clear, profile, threshold, verdict; each waits until the view model is idle.
Json RunScan(Session& session, const Arguments& args);
Json RunRows(Session& session, const Arguments& args);
Json RunClear(Session& session, const Arguments& args);
Json RunProfile(Session& session, const Arguments& args);
Json RunThreshold(Session& session, const Arguments& args);
Json RunVerdict(Session& session, const Arguments& args);
Json RunStored(Session& session, const Arguments& args);
Json RunForgetMissing(Session& session, const Arguments& args);
Json RunForgetAll(Session& session, const Arguments& args);
// The night report: its records, the chosen frame and the frame list's row; the report copied as text.
Json RunReport(Session& session, const Arguments& args);
Json RunShareText(Session& session, const Arguments& args);
Json RunReportRibbon(Session& session, const Arguments& args);
Json RunReportChart(Session& session, const Arguments& args);
Json RunShareName(Session& session, const Arguments& args);
Json RunShareCard(Session& session, const Arguments& args);
Json RunShareSave(Session& session, const Arguments& args);
Json RunShareCopyImage(Session& session, const Arguments& args);
// When a target can be shot again: its plan (or the menu's note), and its season chart painted.
Json RunPlan(Session& session, const Arguments& args);
// The menu of a rail line (by its key): its items, as frame-menu prints them.
Json RunRailMenu(Session& session, const Arguments& args);
Json MenuItemsJson(const app::MenuModel& menu);
Json RunSeasonChart(Session& session, const Arguments& args);
Json RunProfiles(Session& session, const Arguments& args);
Json RunSaveProfile(Session& session, const Arguments& args);
Json RunDeleteProfile(Session& session, const Arguments& args);
Json RunRejectFor(Session& session, const Arguments& args);
Json RunNotices(Session& session, const Arguments& args);
// The star database (StarDatabaseCommands.cpp): its state; an install from a file or a download, waited for.
Json RunStarDb(Session& session, const Arguments& args);
Json RunSky(Session& session, const Arguments& args);
Json RunSkySolveShown(Session& session, const Arguments& args);
Json RunSkyStyle(Session& session, const Arguments& args);
Json RunAccount(Session& session, const Arguments& args);
// The summary of the scanned frames and moving frames out of the way; each waits until the view model is idle.
Json RunSummary(Session& session, const Arguments& args);
Json RunMove(Session& session, const Arguments& args);
// StackCommands.cpp
Json RunStackOpen(Session& session, const Arguments& args);
Json RunStackSet(Session& session, const Arguments& args);
Json RunStackRun(Session& session, const Arguments& args);
// The build-up panel once it has drawn: its steps, kept previews and marker (stack-run's "BuildUp").
Json BuildUpJson(Session& session);
// buildup-focus U V, buildup-show N|last [--png OUT] [--crop-png OUT] [--rejected on|off] [--stretch 0|1|2].
Json RunBuildUpFocus(Session& session, const Arguments& args);
Json RunBuildUpShow(Session& session, const Arguments& args);
Json RunStackGoodAndAll(Session& session, const Arguments& args);
Json RunStackEntries(Session& session, const Arguments& args);
// The stack card's masters (MastersCommands.cpp): the lists, the choices, the hint; the nights' rows.
Json RunStackMasters(Session& session, const Arguments& args);
Json RunStackNights(Session& session, const Arguments& args);
// The master kinds as the commands name them (dark, flat, dark-flat, bias); a night's entry of a kind picked by its
// path, "none" or "auto"; the nights of a stack as the commands print them.
app::MasterKind MasterKindOf(const std::string& word);
// The entry of a list by its path, "none" or "auto"; -1 without one.
int MasterOptionIndex(const std::vector<app::MasterOption>& options, const std::string& what);
void PickNightMaster(app::NightMastersRow& row, const std::string& kindWord, const std::string& what);
Json NightRowsJson(const std::vector<std::unique_ptr<app::NightMastersRow>>& nights);
// The workflows' stacks still to make with their masters, and the masters dialog over them (MastersDialogCommands).
Json RunWorkflowStacks(Session& session, const Arguments& args);
Json RunMastersDialog(Session& session, const Arguments& args);
// The main window's preparation of a target's workflows with the masters chosen per letter (JSON).
Json RunWorkflowPrepare(Session& session, const Arguments& args);
Json MastersJson(Session& session);
// My Stacks (LibraryCommands.cpp): the cards after the filter and search, and the note; "library mosaics" for
// the Mosaics view's cards.
Json RunLibrary(Session& session, const Arguments& args);
// A stored stack shown by its key, and "Back to stack" (LibraryCommands.cpp).
Json RunStackShow(Session& session, const Arguments& args);
Json RunBackToStack(Session& session, const Arguments& args);
Json RunOpenRecent(Session& session, const Arguments& args);
Json RunNightsShow(Session& session, const Arguments& args);
Json RunStackRedraw(Session& session, const Arguments& args);
// The statistics of the stack on screen, once measured (LibraryCommands.cpp).
Json RunStackStats(Session& session, const Arguments& args);
Json RunStackTabs(Session& session, const Arguments& args);
// Two stacks of the shown session compared: the pair, blinking on the real timer, the split and the difference.
Json RunStackPair(Session& session, const Arguments& args);
Json RunStackSwap(Session& session, const Arguments& args);
Json RunStackBlink(Session& session, const Arguments& args);
Json RunStackSplit(Session& session, const Arguments& args);
Json RunStackDiff(Session& session, const Arguments& args);
Json RunStackCompare(Session& session, const Arguments& args);
Json RunStacksList(Session& session, const Arguments& args);
Json RunStackRemove(Session& session, const Arguments& args);
Json RunRailStacks(Session& session, const Arguments& args);
// The recent stacks' cards (after keeping `keep` of them) and how many are kept; `recent` prints them with the
// recent folders.
Json RecentStacksJson(Session& session, std::optional<int> keep);
Json RunBackToFrame(Session& session, const Arguments& args);
// A line of the summary opened in the frame list, and the narrowing ended or left for the summary.
Json RunSummaryPick(Session& session, const Arguments& args);
Json RunSummaryFocus(Session& session, const Arguments& args);
// The selected frame: selecting rows, its header panel, its sky solution file and the FITS-viewer switch.
Json RunSelect(Session& session, const Arguments& args);
Json RunHeader(Session& session, const Arguments& args);
Json RunWcs(Session& session, const Arguments& args);
Json RunSaveStack(Session& session, const Arguments& args);
Json RunTools(Session& session, const Arguments& args);
Json RunAiModels(Session& session, const Arguments& args);
Json RunAiScore(Session& session, const Arguments& args);
Json RunSavePicture(Session& session, const Arguments& args);
Json RunSuggestedNames(Session& session, const Arguments& args);
Json RunFitsViewer(Session& session, const Arguments& args);
// Files as a second start delivers them: frames scanned with their folder and selected, pictures read.
Json RunOpen(Session& session, const Arguments& args);
// Runs an opening and waits for it: the status, the list's mode, counts and selection, and the files picked.
Json OpenedOutcome(Session& session, const std::function<void()>& open);
// The recent folders listed, reopened and forgotten; files dropped on the window; a path shortened to a width.
Json RunRecent(Session& session, const Arguments& args);
Json RunRecentOpen(Session& session, const Arguments& args);
Json RunRecentForget(Session& session, const Arguments& args);
Json RunDrop(Session& session, const Arguments& args);
Json RunElidePath(Session& session, const Arguments& args);
// The viewer: the selected frame drawn, its stretch, the reference frame, blinking and playback pictures.
Json RunPreview(Session& session, const Arguments& args);
Json RunStretch(Session& session, const Arguments& args);
Json RunReference(Session& session, const Arguments& args);
Json RunBlink(Session& session, const Arguments& args);
Json RunPlay(Session& session, const Arguments& args);
// The display panel's histogram of the selected frame painted to a PNG file, with where its lines fall.
Json RunHistogramPlot(Session& session, const Arguments& args);
// The thumbnails of the list's rows, asked for as a scrolling list asks.
Json RunThumbs(Session& session, const Arguments& args);
// The rail, the sessions and targets, the list's order, filters, views and sheet, and the notices' dismissal.
Json RunRail(Session& session, const Arguments& args);
Json RunSessions(Session& session, const Arguments& args);
Json RunSelectSession(Session& session, const Arguments& args);
Json RunTargetRename(Session& session, const Arguments& args);
Json RunTargetReset(Session& session, const Arguments& args);
Json RunSort(Session& session, const Arguments& args);
// What the scan offers the workflow, mosaic and colour hand-offs: each session's filter role or colour-camera type.
Json RunFilterTypes(Session& session, const Arguments& args);
// The colour pictures the scan offers, of one target or of all.
Json RunColourOptions(Session& session, const Arguments& args);
Json RunColourMake(Session& session, const Arguments& args);
Json RunColourReady(Session& session, const Arguments& args);
Json RunColourSave(Session& session, const Arguments& args);
// One filter input of a target's workflows, its stack found or made on demand.
Json RunWorkflowInput(Session& session, const Arguments& args);
// The panels the mosaic window is offered from the scan, and one of them resolved to its file.
Json RunMosaicSources(Session& session, const Arguments& args);
Json RunMosaicResolve(Session& session, const Arguments& args);
// What a target offers a workflow: sessions, roles, colour-camera sessions and mosaic panels.
Json RunWorkflowSources(Session& session, const Arguments& args);
// The other scanned targets whose names resemble a target's.
Json RunTargetsToJoin(Session& session, const Arguments& args);
Json RunFilter(Session& session, const Arguments& args);
Json RunView(Session& session, const Arguments& args);
Json RunSheet(Session& session, const Arguments& args);
// The frame menu of a row as a right click opens it: its items in order (kind, text, hint, tooltip, enabled).
Json RunFrameMenu(Session& session, const Arguments& args);
Json RunDismissNotice(Session& session, const Arguments& args);
// The outside image programs found on this computer, and handing a file to one of them.
Json RunExternalApps(Session& session, const Arguments& args);
Json RunOpenWith(Session& session, const Arguments& args);
// The picture editor's model: "editor open|state|set|...", one editor a run.
Json RunEditor(Session& session, const Arguments& args);
Json RunSaveProjectDialog(Session& session, const Arguments& args);
Json RunProjects(Session& session, const Arguments& args);
Json RunProjectsOpen(Session& session, const Arguments& args);
Json RunOpenProject(Session& session, const Arguments& args);
Json RunProjectsRefresh(Session& session, const Arguments& args);
// Edit… on what the main window shows: the picture read for the editor and the editor opened with it.
Json RunEdit(Session& session, const Arguments& args);
// The hand-off's members once a picture given to the editor was read: CanEdit, Status, IsError, EditorOpen, Editor.
Json EditHandOff(Session& session);
// The workflow window's model driven headless: opened from stack files, its choices, runs, pauses and closing.
Json RunWorkflow(Session& session, const Arguments& args);
// The mosaic stitcher window's model: one per run, each command waiting until it is idle.
Json RunMosaic(Session& session, const Arguments& args);
// The mosaic window's model in fine-tune mode over a workflow step's mosaic (as "workflow fine-tune" opens it);
// the state as "mosaic state" prints it.
Json OpenMosaicFineTune(Session& session, app::MosaicSetup setup);
// The open mosaic model, or none.
app::MosaicViewModel* MosaicModelOf(Session& session);
// The Mosaics view's cards of the stored recipes (the listing and forgetting one), as "library mosaics".
Json RunMosaicLibrary(Session& session, const Arguments& args);
Json RunCombine(Session& session, const Arguments& args);
Json RunLibraryMenu(Session& session, const Arguments& args);
Json RunLibraryRun(Session& session, const Arguments& args);
// The Projects view of the library, its cards' menus and the menu of a project line in the rail.
Json RunProjectLibrary(Session& session, const Arguments& args);
Json RunProjectLibraryMenu(Session& session, const Arguments& args);
Json RunProjectLibraryRun(Session& session, const Arguments& args);
Json RunProjectMenu(Session& session, const Arguments& args);
// The library's mosaic projects, listed anew.
Json MosaicProjectsJson(Session& session);
// A card's number in a library command (from 0); the usage as the error of anything else.
int CardIndex(const std::string& text, const std::string& usage);
// The JSON of the list's state and of rows, shared by the list and scan commands.
Json ListState(app::MainViewModel& vm);
Json RowsJson(const std::vector<app::FrameRow*>& rows);
// The ordinary-picture commands: "picture load|ready|preview|copy ...", and their usage lines.
Json RunPicture(Session& session, const Arguments& args);
std::string PictureUsage();

// A picture written as PNG through "<path>.part".
void SavePng(const QImage& picture, const std::string& path);

// Prints a command's result as one JSON line on stdout, flushed at once. A command that goes on after its result
// (a copied picture is served until the command ends) prints it itself and returns null, which prints nothing.
void PrintResult(const Json& result);

// An inset layout as JSON: rectangles as [left, top, right, bottom].
Json InsetLayoutJson(const app::InsetLayout& layout);

} // namespace halvorn::hvvm
