/*
 * Reads the running program's own ELF symbol table once, at construction, into a list of functions
 * sorted by start address. A lookup searches that list for addresses in the program itself, then
 * tries the dynamic loader's nearest symbol, then gives the module's file name plus an offset.
 * When a check on the file fails, the list stays empty and lookups rely on the loader alone.
 */
#include "services/ProgramSymbols.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace halvorn::app {

namespace {

// A descriptor closed on every path.
struct FileHandle {
    int Fd = -1;
    explicit FileHandle(const char* path) : Fd(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~FileHandle() {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
};

// A read may return fewer bytes than asked, so it repeats until the whole block is filled;
// reaching the end of the file early counts as failure.
bool ReadAt(int fd, void* into, std::uint64_t size, std::uint64_t offset) {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::uint64_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// The load offset of the program itself: the first object the loader lists.
std::uintptr_t ProgramLoadOffset() {
    std::uintptr_t offset = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            *static_cast<std::uintptr_t*>(out) = info->dlpi_addr;
            // A non-zero result ends the walk after the first object.
            return 1;
        },
        &offset);
    return offset;
}

} // namespace

ProgramSymbols::ProgramSymbols() : m_loadOffset(ProgramLoadOffset()) {
    const FileHandle file("/proc/self/exe");
    Elf64_Ehdr header{};
    // The headers are read straight into 64-bit structures, so another class or section header
    // size would be misread.
    if (file.Fd < 0 || !ReadAt(file.Fd, &header, sizeof header, 0) ||
        std::string_view(reinterpret_cast<const char*>(header.e_ident), SELFMAG) != ELFMAG ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)) {
        return;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!ReadAt(file.Fd, sections.data(), sections.size() * sizeof(Elf64_Shdr), header.e_shoff)) {
        return;
    }
    // This is the full table, which also names functions the dynamic one lacks; a stripped program
    // has none, and the list stays empty.
    const auto symbols = std::find_if(sections.begin(), sections.end(),
                                      [](const Elf64_Shdr& section) { return section.sh_type == SHT_SYMTAB; });
    if (symbols == sections.end() || symbols->sh_link >= sections.size() || symbols->sh_entsize != sizeof(Elf64_Sym)) {
        return;
    }
    const Elf64_Shdr& strings = sections[symbols->sh_link];
    // A symbol table of more than 1 GiB is no program's: refuse it rather than allocate it.
    constexpr std::uint64_t LargestTable = std::uint64_t{1} << 30;
    // An empty string table is refused because the terminator written below needs at least one
    // byte.
    if (symbols->sh_size > LargestTable || strings.sh_size > LargestTable || strings.sh_size == 0) {
        return;
    }
    std::vector<Elf64_Sym> entries(symbols->sh_size / sizeof(Elf64_Sym));
    std::vector<char> names(strings.sh_size);
    if (!ReadAt(file.Fd, entries.data(), entries.size() * sizeof(Elf64_Sym), symbols->sh_offset) ||
        !ReadAt(file.Fd, names.data(), names.size(), strings.sh_offset)) {
        return;
    }
    // Ends the last name inside the buffer even if the file's table lacks its final zero.
    names.back() = '\0';
    for (const Elf64_Sym& entry : entries) {
        // A zero value marks functions defined elsewhere, which have no address in this file.
        if (ELF64_ST_TYPE(entry.st_info) == STT_FUNC && entry.st_value != 0 && entry.st_name < names.size()) {
            m_functions.push_back({.Start = entry.st_value, .Size = entry.st_size, .Name = &names[entry.st_name]});
        }
    }
    // The binary search in Name depends on this order.
    std::sort(m_functions.begin(), m_functions.end(),
              [](const Function& a, const Function& b) { return a.Start < b.Start; });
}

std::string ProgramSymbols::Name(const void* address) const {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return fmt::format("0x{:x}", at);
    }
    const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    if (base == m_loadOffset && !m_functions.empty()) {
        // Symbol values do not include the load offset: with the program loaded at 0x5000, address
        // 0x6040 is looked up as 0x1040.
        const std::uintptr_t inFile = at - m_loadOffset;
        // This finds the first function starting after the address, so the one before it is the
        // candidate. With functions at 0x1000 and 0x2000, 0x1040 leads back to 0x1000; if that one
        // is 0x80 long it matches, while 0x1090 lies in the gap and falls through to the loader's
        // answer.
        auto after = std::upper_bound(m_functions.begin(), m_functions.end(), inFile,
                                      [](std::uintptr_t value, const Function& function) { return value < function.Start; });
        if (after != m_functions.begin()) {
            const Function& function = *std::prev(after);
            // A symbol of size 0 counts as one byte long, so it matches at its exact start.
            if (inFile < function.Start + std::max<std::uintptr_t>(function.Size, 1)) {
                return Demangle(function.Name.c_str());
            }
        }
    }
    if (info.dli_sname != nullptr) {
        return Demangle(info.dli_sname);
    }
    return fmt::format("{}+0x{:x}", std::filesystem::path(info.dli_fname).filename().string(), at - base);
}

std::string ProgramSymbols::Demangle(const char* name) {
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter. A name it cannot
    // decode, such as "main", is returned as it stands.
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

} // namespace halvorn::app
