// The one catalogue and the one set of constellation figures of the process, read from the tables compiled into
// the engine, and the annotations built from them. Kept apart from the builders, so that code given other tables
// (the tests) never links the embedded ones.
#include "catalog/BuiltOnce.h"
#include "catalog/ConstellationCatalog.h"
#include "catalog/EmbeddedTables.h"
#include "catalog/SkyAnnotations.h"
#include "catalog/SkyCatalog.h"

#include <string>

namespace halvorn {

namespace {

CatalogTables EmbeddedCatalogTables() {
    return [](std::string_view fileName) { return EmbeddedTable("Catalog." + std::string(fileName)); };
}

} // namespace

const SkyCatalog& SkyCatalog::Shared() {
    static const BuiltOnce<SkyCatalog> built([] { return Build(EmbeddedCatalogTables()); });
    return built.Get();
}

const std::vector<ConstellationFigure>& ConstellationCatalog::Shared() {
    static const BuiltOnce<std::vector<ConstellationFigure>> built([] { return Load(EmbeddedCatalogTables()); });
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
