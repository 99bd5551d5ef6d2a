/*
 * Checks the ordered list of catalogue addresses that OutsideTools holds, both as a new object
 * offers it and after SetGaiaHosts has replaced it.
 */
#include "process/tools/OutsideTools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn {
namespace {

// The list both tests fall back on; vectors are compared in order, so moving the first service
// behind a mirror fails too.
const std::vector<std::string> ServiceSites{"https://vizier.cds.unistra.fr/viz-bin/asu-tsv",
                                            "https://vizier.cfa.harvard.edu/viz-bin/asu-tsv",
                                            "https://vizier.nao.ac.jp/viz-bin/asu-tsv"};

TEST(OutsideToolsTest, CatalogueAddressesStartAtTheServiceAndItsMirrors) {
    const OutsideTools tools(ProgramSearchRoots{});
    EXPECT_EQ(tools.GaiaHosts(), ServiceSites);
}

TEST(OutsideToolsTest, ChosenCatalogueAddressesAreKeptInOrderAndAnEmptyChoiceBringsTheSitesBack) {
    struct Case {
        const char* Name;
        std::vector<std::string> Chosen;
        std::vector<std::string> Kept;
    };
    // Blanks around an address are trimmed and blank entries dropped; if nothing is left, the
    // built-in sites return.
    const std::vector<Case> cases{
        {"two of the user's own", {"https://b.example/x", "https://a.example/y"},
         {"https://b.example/x", "https://a.example/y"}},
        {"blanks around and blank entries", {"  https://a.example/y\t", " ", ""}, {"https://a.example/y"}},
        {"nothing", {}, ServiceSites},
        {"blanks only", {" ", "\t"}, ServiceSites},
    };
    for (const Case& c : cases) {
        OutsideTools tools(ProgramSearchRoots{});
        // Another address is set first, so the cases that expect the sites prove a return to them,
        // and the others prove that a new choice replaces the old one.
        tools.SetGaiaHosts({"https://before.example/z"});
        tools.SetGaiaHosts(c.Chosen);
        EXPECT_EQ(tools.GaiaHosts(), c.Kept) << c.Name;
    }
}

} // namespace
} // namespace halvorn
