#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace halvorn::app {

// What a calibration master is. Stored in the database by member name ("Dark", "Flat", "DarkFlat", "Bias").
enum class MasterKind { Dark = 0, Flat = 1, DarkFlat = 2, Bias = 3 };

inline constexpr std::array<MasterKind, 4> AllMasterKinds = {MasterKind::Dark, MasterKind::Flat, MasterKind::DarkFlat,
                                                             MasterKind::Bias};

// The member name, as stored.
std::string_view MasterKindName(MasterKind kind);

// The kind of a stored member name, compared with case ("dark" is none).
std::optional<MasterKind> MasterKindFromName(std::string_view name);

// How people read the kind: "dark", "flat", "dark flat", "bias".
std::string_view MasterKindWords(MasterKind kind);

} // namespace halvorn::app
