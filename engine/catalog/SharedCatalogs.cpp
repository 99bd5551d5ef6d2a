// The one catalogue and the one set of constellation figures of the process, read from the tables compiled into
// the engine, and the annotations built from them. Kept apart from the builders, so that code given other tables
// (the tests) never links the embedded ones.
#include "catalog/ConstellationCatalog.h"
#include "catalog/EmbeddedTables.h"
#include "catalog/SkyAnnotations.h"
#include "catalog/SkyCatalog.h"

#include <exception>
#include <memory>
#include <string>

namespace halvorn {

namespace {

CatalogTables EmbeddedCatalogTables() {
    return [](std::string_view fileName) { return EmbeddedTable("Catalog." + std::string(fileName)); };
}

// A value built once, or the error its build failed with; a failure is kept so that every later use throws it
// again instead of retrying (a function-local static alone would retry after an exception).
template <typename T> struct BuiltOnce {
    std::unique_ptr<const T> Value;
    std::exception_ptr Error;

    template <typename Make> static BuiltOnce Run(Make make) {
        try {
            return {std::make_unique<const T>(make()), nullptr};
        } catch (const std::exception&) {
            return {nullptr, std::current_exception()};
        }
    }

    const T& Get() const {
        if (Error) {
            std::rethrow_exception(Error);
        }
        return *Value;
    }
};

} // namespace

const SkyCatalog& SkyCatalog::Shared() {
    // A function-local static: concurrent first callers wait for the one initialisation.
    static const auto built = BuiltOnce<SkyCatalog>::Run([] { return Build(EmbeddedCatalogTables()); });
    return built.Get();
}

const std::vector<ConstellationFigure>& ConstellationCatalog::Shared() {
    static const auto built =
        BuiltOnce<std::vector<ConstellationFigure>>::Run([] { return Load(EmbeddedCatalogTables()); });
    return built.Get();
}

SkyAnnotations SkyAnnotations::Build(const PlateSolution& solution, const SkyCatalog* catalog,
                                     std::span<const PixelPoint> detected) {
    if (!CanAnnotate(solution)) {
        return Empty();
    }
    return Build(solution, catalog ? *catalog : SkyCatalog::Shared(), ConstellationCatalog::Shared(), detected);
}

} // namespace halvorn
