#pragma once

#include "mosaic/MosaicResult.h"
#include "workflow/recipes/WorkflowInputs.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {

class GaiaConeQuery;
class OutsideTools;
class PictureSolver;
struct NumberCulture;

// A target's workflow inputs from stack files the caller names (hvtool and the tests): one stack per filter role,
// the colour camera's broadband and dual-band stacks, and each role's mosaic panels. Files are read only when a
// step asks for them. The stitched mosaics are kept by role, with their canvas, for whoever shows them.
class FileWorkflowInputs {
public:
    struct Files {
        std::map<char, std::filesystem::path> Stacks{};              // by role letter
        std::optional<std::filesystem::path> Camera{};               // the colour camera's broadband stack
        std::optional<std::filesystem::path> DualBand{};             // through the Ha + OIII filter
        std::optional<std::filesystem::path> DualBandSii{};          // through the SII + OIII filter
        std::map<char, std::vector<std::filesystem::path>> Panels{}; // each role's panel stacks

        // The roles of Stacks and Panels, each once, in the order "LRGBHOS".
        std::string Filters() const;
    };

    // The culture, the solver (may be none), the catalogue (may be none) and the outside tools (may be none: no
    // GraXpert for flattening panels) must outlive the providers.
    FileWorkflowInputs(Files files, const NumberCulture& culture, const PictureSolver* solver,
                       const GaiaConeQuery* catalogue, const OutsideTools* tools);

    // The providers: Stack and ColourPicture always; CameraStack, DualBand and DualBandSii when their file is
    // named; MosaicFilter when some role has more than one panel. PanelCount is the longest panel list.
    WorkflowInputs Inputs() const;

    // The last mosaic stitched for a role, or none.
    std::optional<MosaicResult> MosaicOf(char role) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace halvorn
