/*
 * Writes a ranked master as text, for pick lists and as a dump of its fields, taking the folder
 * part from MasterLibrary.
 */
#include "stores/MasterMatch.h"

#include "stores/MasterLibrary.h"

#include <fmt/format.h>

namespace halvorn::app {

namespace {

constexpr std::string_view NothingMatched = "no matching details in the header";

} // namespace

std::string MasterMatch::Folder() const {
    return MasterLibrary::ShortFolder(Master.Path);
}

std::string MasterMatch::Display() const {
    // The explicit string_view gives both arms one type and avoids copying Why.
    return fmt::format("{}  -  {}  \u00B7  {}", Master.FileName(), Why.empty() ? NothingMatched : std::string_view(Why),
                       Folder());
}

std::string MasterMatch::ToString() const {
    return fmt::format("MasterMatch {{ Master = {}, Score = {}, Why = {}, ExposureMatches = {}, FilterMatches = {} }}",
                       Master.ToString(), Score, Why, ExposureMatches, FilterMatches);
}

} // namespace halvorn::app
