#include "services/ProgramSymbols.h"

#include <QtGlobal>

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

// A function of the program's own that no other symbol table names: only the program's local symbols know it.
[[gnu::noinline]] int NamedOnlyLocally(int value) { return value * 3 + 1; }

TEST(ProgramSymbols, NamesTheProgramsLocalFunctionsAndALibrarysExports) {
    const ProgramSymbols symbols;
    EXPECT_EQ(symbols.Name(reinterpret_cast<const void*>(&NamedOnlyLocally)),
              "halvorn::app::(anonymous namespace)::NamedOnlyLocally(int)");
    // A return address lies inside its function, not at its start.
    EXPECT_EQ(symbols.Name(reinterpret_cast<const char*>(&NamedOnlyLocally) + 1),
              "halvorn::app::(anonymous namespace)::NamedOnlyLocally(int)");
    EXPECT_EQ(symbols.Name(reinterpret_cast<const void*>(&qVersion)), "qVersion");
}

TEST(ProgramSymbols, DemanglesMangledNamesAndKeepsOthers) {
    EXPECT_EQ(ProgramSymbols::Demangle("_ZN7halvorn3app4TestEv"), "halvorn::app::Test()");
    EXPECT_EQ(ProgramSymbols::Demangle("poll"), "poll");
}

} // namespace
} // namespace halvorn::app
