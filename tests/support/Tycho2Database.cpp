/*
 * Returns the star database path that the build defines as a macro.
 */
#include "support/Tycho2Database.h"

namespace halvorn::testing {

std::filesystem::path Tycho2Database() {
    return HALVORN_TYCHO2_DATABASE;
}

} // namespace halvorn::testing
