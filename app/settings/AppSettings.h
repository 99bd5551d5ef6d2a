#pragma once

#include "measure/IssueClass.h"
#include "settings/RecentFolder.h"
#include "settings/SavedFrame.h"
#include "settings/SavedTools.h"
#include "settings/ScreeningProfile.h"

#include <nlohmann/ordered_map.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// A map that keeps its keys in the order they were added and compares them exactly, as the settings file does.
template <typename Value> using OrderedMap = nlohmann::ordered_map<std::string, Value>;

// The user's choices that outlive a run, kept in "app.json" in the roaming data folder. The program's start reads
// one record (Load) before any window exists and the shell hands it by reference to whoever uses the settings;
// whoever changes a setting changes that record and calls Save() at once, which rewrites the whole file. The record
// is used on the UI thread only. A default-built record holds the defaults. Members are listed in the file's order;
// absent values are std::nullopt (written as null).
struct AppSettings {
    // The main window and the interface scale.
    double Width = 1280;                 // main window width, device-independent units
    double Height = 800;                 // main window height
    std::optional<double> X{};           // main window left edge, screen pixels; none until it closed once
    std::optional<double> Y{};           // main window top edge, screen pixels
    bool Maximized = false;              // the main window was maximized when last closed
    double UiScale = 1;                  // interface scale: 1, 1.25, 1.5, 1.75 or 2
    bool UiScalePicked = false;          // the user chose UiScale, so no automatic scale applies
    bool ShowWelcome = true;             // show the welcome screen at start
    bool LoadStoredScansAtStart = false; // load every stored scan in the background at start
    bool StartShowsRecentStacks = false; // the start screen shows the recent stacks rather than the projects
    // Stacking and the editor.
    bool RejectOutliers = true;        // reject outlying pixels when stacking
    bool FullResolutionColour = false; // debayer colour frames at the sensor's full size
    std::optional<bool> UseGpu{};      // stack on the graphics card; none until the user chooses (then: when present)
    bool CropCentred = true;           // the editor's crop stays centred
    std::string EditorFolded{};        // the editor's open card per panel group: "group=card" pairs joined by ","
    std::vector<std::string> CalibrationFolders{}; // folders remembered for finding calibration masters
    OrderedMap<int> WorkflowFrameSets{};           // frame set chosen per workflow input (0 good frames, 1 all)
    // Outside programs: empty paths mean "find it automatically"; choices are "auto", "rcastro", "starnetastro".
    std::string RcAstroPath{};
    std::string GraXpertPath{};
    std::string StarNetPath{};
    std::string DeepSnrPath{};
    std::string StarRemoval = "auto";
    std::string NoiseReduction = "auto";
    std::optional<SavedFrame> Frame{};           // the editor's picture-frame decoration; none until it stores one
    std::optional<SavedTools> Tools{};           // the editor's tool settings; none until it stores them
    std::string TemporaryFolder{};               // the user's folder for temporary files; empty means the system's
    std::string ServiceAddress{};                // the sign-in service's address; empty: ORBISK_BASE_URL or the build's
    std::string DismissedScales{};               // the mixed image-scale notice the user dismissed, as its text
    bool KeepStacks = false;                     // keep stacks as FITS files next to the frames
    int KeptRecentStacks = 12;                   // recent temporary stacks to keep
    bool ShowBuildUp = true;                     // show the stack building up while stacking
    bool NightVision = false;                    // red-only interface from the next start
    bool ShowStackStats = true;                  // kept and written back; nothing acts on it
    OrderedMap<std::string> FitsHandlerBefore{}; // kept and written back as read
    bool ShowNextSteps = true;                   // after a scan, point to the night report and the summary
    std::string SummaryMove = "unusable";        // what the summary moves: "all", or else the unusable frames only
    // Scanning and grading.
    IssueClass RejectFor = IssueClass::All; // the kinds of problem that reject a frame
    bool CalculateMetrics = false;          // measure frames when scanning; off, headers only
    bool UseCnn = false;                    // also score frames with the AI model
    std::string CnnModel{};                 // name of the chosen AI model
    // The main view's layout.
    bool SessionsAsTree = true;   // the rail shows the folder tree; off, a flat list of sessions
    bool RailFolded = false;      // the rail is folded to a strip
    bool InspectorFolded = false; // the inspector is hidden
    bool RailByTarget = false;    // the rail groups by target instead of by folder
    bool SessionStretch = false;  // previews stretch a session's frames like its reference frame
    bool SheetDetail = false;     // sheet tiles show a small part of each frame at full size
    // The frame viewer's sky overlay.
    bool SkyConstellations = true;
    bool SkyObjects = true;
    bool SkyGrid = true;
    bool SkyNamedStars = true;
    bool SkyDetected = false;
    bool SkyCompass = true;
    bool SkyVisibleOnly = true;
    double SkyDensity = 1;                // label density, 0 to 1
    std::string SkyFont{};                // label font family; empty: the default font
    double SkyTextScale = 1;              // label text size factor, 0.6 to 2.5
    double SkyLabelBackground = 0.6;      // opacity of the label background, 0 to 1
    OrderedMap<std::string> SkyColours{}; // colour per overlay layer key
    // Folders, profiles, targets and moving frames out.
    std::vector<RecentFolder> RecentFolders{};    // newest first, at most 12
    std::vector<ScreeningProfile> Profiles{};     // the user's saved screening profiles (never the built-in ones)
    std::optional<std::string> ProfileName{};     // the selected profile's name; none (or unknown) means "Balanced"
    std::optional<std::string> MultiFolderRoot{}; // the root folder last shown in the folder picker
    std::string MoveMode = "subfolder";           // "subfolder", "tree" or "flat"
    std::string RejectedSubfolder = "rejected";   // subfolder that receives rejected frames
    std::string GoodSubfolder = "good";           // subfolder that receives good frames
    std::optional<std::string> MoveRoot{};        // root of the "tree" and "flat" moves
    OrderedMap<std::string> TargetOverrides{};    // raw OBJECT text to the target name to use instead
    OrderedMap<std::int64_t> GearEquipment{};     // kept and written back; nothing acts on it

    bool operator==(const AppSettings&) const = default;
    std::string ToString() const;

    // "app.json" in the roaming data folder.
    static std::filesystem::path FilePath();

    // The settings in the file, or the defaults when it is missing or unreadable; never fails. A file that exists
    // but cannot be read as settings is copied to "app.json.bad" first, so the next save does not lose it. A
    // stored scale other than 1 counts as picked by hand.
    static AppSettings Load();

    // Writes every setting to the file, through "app.json.part" and a rename, so the file is never left half
    // written. A failure is ignored: the values stay in memory and the next save tries again.
    void Save() const;
};

} // namespace halvorn::app
