#pragma once

namespace halvorn::testing {

// The sanitizer builds (AddressSanitizer, ThreadSanitizer) run the tests many times slower than the normal build.
// Long tables of cases are sampled there (every stride-th case): the normal build runs them all, a sanitizer build
// still walks every code path of the table looking for memory faults and races.
#ifdef HALVORN_SANITIZED_BUILD
inline constexpr bool SanitizedBuild = true;
#else
inline constexpr bool SanitizedBuild = false;
#endif

// Whether the sanitizer build skips case `index` of a table it samples every `stride` cases.
constexpr bool SanitizedBuildSkips(int index, int stride = 4) {
    return SanitizedBuild && index % stride != 0;
}

} // namespace halvorn::testing
