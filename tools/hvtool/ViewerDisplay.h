#pragma once

#include "Commands.h"

#include <cstddef>

namespace halvorn::hvtool {

// How the main viewer displays a frame, for the commands that render one: the automatic stretch puts the sky at
// 10 % grey with the black point 2.8 sigmas below it and white at the maximum, 1600 pixels wide unless asked.
constexpr int DefaultDisplayWidth = 1600;
constexpr double AutoTarget = 0.1;
constexpr double AutoBlackSigma = -2.8;
constexpr double AutoWhite = 1.0;

// The display width given after "--width" at args[at]; moves `at` past it. Throws std::invalid_argument unless it
// is a whole number of at least 1.
int ParseDisplayWidth(Arguments args, std::size_t& at);

} // namespace halvorn::hvtool
