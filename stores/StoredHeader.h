#pragma once

#include "pictures/FitsHeader.h"

#include <optional>
#include <string>
#include <string_view>

namespace halvorn::app {

// The stored text of a frame's header: one JSON object, keyword to value text, in the map's own order, in the
// stored JSON form of the scan database (common/JsonText.h).
class StoredHeader {
public:
    // A missing map is written as JSON null.
    static std::string Write(const std::optional<FitsHeader>& header);

    // JSON null gives no map; keys compare exactly; a repeated key keeps its later value; a null value reads as
    // the empty text. Text that is not a JSON object, or a value that is neither a text nor null, throws
    // InvalidDataException.
    static std::optional<FitsHeader> Read(std::string_view text);
};

} // namespace halvorn::app
