/*
 * Answers questions about a remembered master file from its stored path, and prints the record as
 * text.
 */
#include "stores/MasterInfo.h"

#include "stores/RecordText.h"

#include <filesystem>

namespace halvorn::app {

std::string MasterInfo::FileName() const {
    return std::filesystem::path(Path).filename().string();
}

bool MasterInfo::Exists() const {
    std::error_code error;
    // The overload with an error code does not throw on a file system error: a path that cannot be
    // examined, such as one in a forbidden folder, counts as not existing.
    return std::filesystem::exists(Path, error);
}

std::string MasterInfo::ToString() const {
    return fmt::format("MasterInfo {{ Path = {}, Kind = {}, Camera = {}, Width = {}, Height = {}, Binning = {}, "
                       "Gain = {}, Offset = {}, Temperature = {}, Exposure = {}, Filter = {}, Date = {}, Size = {}, "
                       "ModifiedTicks = {} }}",
                       Path, MasterKindName(Kind), OptionalText(Camera), Width, Height, OptionalText(Binning),
                       OptionalText(Gain), OptionalText(Offset), OptionalText(Temperature), OptionalText(Exposure),
                       OptionalText(Filter), OptionalText(Date), Size, ModifiedTicks);
}

} // namespace halvorn::app
