#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvorn::app {

// The names of the code at addresses of this process, for stacks that a person reads: the program's own functions
// (local ones too) from its symbol table, read once from "/proc/self/exe"; a shared library's from its exported
// symbols. Names are demangled. Not for signal handlers (it allocates and takes the loader's lock).
class ProgramSymbols {
public:
    // Reads the program's symbol table; a program without one (stripped) names only shared libraries' code.
    ProgramSymbols();

    // The function holding the address, or "module+0xOFFSET" (the file's base name) where no symbol covers it.
    std::string Name(const void* address) const;

    // The readable form of a mangled C++ name; other names as they are.
    static std::string Demangle(const char* name);

private:
    struct Function {
        std::uintptr_t Start = 0; // the address in the program's file (before its load offset)
        std::uintptr_t Size = 0;  // bytes
        std::string Name;         // as the symbol table holds it (mangled)
    };

    std::vector<Function> m_functions; // by Start
    std::uintptr_t m_loadOffset = 0;   // added to a file address where the program is loaded
};

} // namespace halvorn::app
