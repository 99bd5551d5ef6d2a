#include "Commands.h"

#include "services/ExternalApps.h"

#include <stdexcept>

namespace halvorn::hvvm {

Json RunExternalApps(Session& /*session*/, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("external-apps takes no arguments.");
    }
    Json found = Json::array();
    for (const auto& app : app::ExternalApps::Detect(app::ExternalApps::Roots::FromEnvironment())) {
        found.push_back({{"Name", app.Name}, {"Program", app.Program}, {"LeadingArguments", app.LeadingArguments}});
    }
    return {{"Found", found}};
}

Json RunOpenWith(Session& /*session*/, const Arguments& args) {
    if (args.size() != 2) {
        throw std::invalid_argument("usage: open-with NAME FILE");
    }
    for (const auto& app : app::ExternalApps::Detect(app::ExternalApps::Roots::FromEnvironment())) {
        if (app.Name == args[0]) {
            if (const auto message = app.Open(args[1])) {
                throw std::runtime_error(*message);
            }
            return {{"Started", true}};
        }
    }
    throw std::invalid_argument(args[0] + " was not found on this computer.");
}

} // namespace halvorn::hvvm
