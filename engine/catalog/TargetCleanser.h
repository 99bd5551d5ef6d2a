#pragma once

#include <string>
#include <string_view>

namespace halvorn {

// One spelling for the names of the user's target list: blanks collapsed, common aliases ("NGC 1976" is M42),
// catalogue letters upper-cased and leading zeros dropped ("ngc0224" is NGC 224).
class TargetCleanser {
public:
    static std::string Canonical(std::string_view name);
};

} // namespace halvorn
