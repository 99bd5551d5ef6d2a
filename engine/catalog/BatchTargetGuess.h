#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorn {

class FrameResult;

// Guesses the target of a light frame from its file path when its OBJECT card is missing, unknown or a mosaic
// panel label: from capture programs' file-name patterns, the folder names above the file and catalogue
// designations in any spelling. Paths are only taken apart, never read; safe on any thread.
class BatchTargetGuess {
public:
    // The name a component gets and its score (100 a designation, 60 a phrase, 0 nothing).
    using Scored = std::pair<std::string, int>;

    static std::string ObjectOrGuess(std::string_view object, std::string_view path);
    // A light frame's OBJECT text becomes its target (ObjectOrGuess), as the frame list shows and groups it; other
    // frames are left as they are.
    static void NameFrame(FrameResult& record);
    // The target from the path alone; empty when nothing is found.
    static std::string TargetForFrame(std::string_view path);
    // The best-scoring path component, or "Unknown".
    static std::string GuessTargetFromPath(std::string_view path);
    // The file name without extension, then the folders above it, nearest first (at most 10, up to a root).
    static std::vector<std::string> PathComponents(std::string_view path);
    static Scored ScoreTargetComponent(std::string_view text);

    static bool IsDesignation(std::string_view text);
    static bool IsKnownDeepSkyName(std::string_view text);
    static bool IsPanelFolder(std::string_view name);
    static std::string NormalisePanelName(std::string_view text);
    static bool IsDeepSkyPhrase(std::string_view text);
    static bool IsDerivedImageName(std::string_view text);
    // The target of a Dwarf telescope's file or folder name; empty when it reads unknown; none for other names.
    static std::optional<std::string> DwarfTarget(std::string_view text);
    static bool IsProcessingFileName(std::string_view text);
    static bool IsProcessingFolderName(std::string_view lower);
    static bool IsCalibrationType(std::string_view lower);
    static bool IsGearName(std::string_view lower);
    static bool IsFilterName(std::string_view lower);
    static bool IsLocationName(std::string_view lower);
    static bool IsConstellation(std::string_view lower);
    static bool IsGenericJunk(std::string_view lower);
    static bool IsPathRoot(std::string_view name);
    static bool IsCameraName(std::string_view lower);
    static bool IsDateFolderName(std::string_view text);
    static std::string LeadingDateToken(std::string_view text);
    static std::optional<std::string> StripLeadingDate(std::string_view text);
    static bool IsDateToken(std::string_view text);
};

} // namespace halvorn
