#pragma once

#include "viewmodels/Outcome.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

namespace halvorn::app {

// One panel the main window offers the mosaic window: a scanned target's colour-camera stack, colour picture or
// filter stack, ready when it is stored, and how its file is had when the user stitches it (stacking or combining
// first when needed).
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
    int PreviewChannels = 1;
    Resolver ResolvePath{};
};

} // namespace halvorn::app
