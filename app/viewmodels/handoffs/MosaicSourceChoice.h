#pragma once

#include "sky/PlateSolution.h"
#include "viewmodels/common/Outcome.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

namespace halvorn::app {

// One panel the main window offers the mosaic window: a scanned target's colour-camera stack, colour picture or
// filter stack, or a stored stack of a scanned target; ready when it is stored, and how its file is had when the user
// stitches it (stacking or combining first when needed).
struct MosaicSourceChoice {
    // What the mosaic window hands a resolver: progress texts, its stop, frames per letter every panel takes.
    struct Resolve {
        std::function<void(const QString&)> Report{};
        std::stop_token Token{};
        std::map<char, int> Caps{};
    };
    using Resolver = std::function<void(Resolve, std::function<void(Outcome<std::string>)>)>;

    std::string Id{};
    std::string Group{};
    std::string Title{};
    std::string Subtitle{};
    std::string Badge{};
    bool IsReady = false;
    std::optional<std::string> ExistingPath{};
    std::optional<std::string> TargetName{};
    std::map<char, int> GoodFramesByRole{};
    // Where a representative frame lies on the sky and its size, so the target is placed before it is stacked.
    std::optional<PlateSolution> PreviewPlate{};
    int PreviewWidth = 0;
    int PreviewHeight = 0;
    int PreviewChannels = 1;
    // A representative light frame, solved as a stand-in when the choice has no usable plate.
    std::optional<std::string> SampleFramePath{};
    Resolver ResolvePath{};

    // The placeholder panel a target is shown by until it is stacked: its preview plate and size; none when the
    // plate cannot place pixels or the size is unknown.
    bool HasUsablePreview() const {
        return PreviewPlate && PreviewPlate->HasWcs() && PreviewWidth > 0 && PreviewHeight > 0;
    }
};

} // namespace halvorn::app
