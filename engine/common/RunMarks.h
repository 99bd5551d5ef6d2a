#pragma once

#include <string>
#include <string_view>

namespace halvorn {

// A run mark names one run of an outside program in the environment of every process of that run: the program
// and whatever it starts inherit it, also a child that starts a session of its own or outlives its parent. Ending
// a run ends every process that carries its mark, so nothing of it is left behind, and the next start can end what
// a killed program's runs left.
namespace RunMarks {

// The environment variable that carries the mark.
inline constexpr std::string_view Variable = "HALVORN_RUN_MARK";

// A fresh mark: the prefix and 12 random lower-case hexadecimal digits.
std::string New(std::string_view prefix);

// Sends SIGKILL to every process of this user that carries the mark, round after round until a round finds none
// (a process may start another while the sweep runs). This program itself is never one of them. Gives how many
// were killed. Never fails: a process that cannot be read or has gone meanwhile is passed over.
int KillMarked(std::string_view mark) noexcept;

} // namespace RunMarks
} // namespace halvorn
