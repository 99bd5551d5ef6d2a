#pragma once

#include "viewmodels/annotate/AnnotateViewModel.h"
#include "viewmodels/library/LibraryPanel.h"
#include "viewmodels/library/MosaicsViewActions.h"
#include "viewmodels/mosaic/MosaicLibraryPanel.h"
#include "viewmodels/owner/PanelContext.h"
#include "viewmodels/projects/LibraryProjectsPanel.h"
#include "viewmodels/stack/StackEntries.h"

#include <memory>

namespace halvorn::app {

struct ViewModelStartup;

// The stored stacks' entries and the library views over them: stacks, annotations, mosaics and projects.
class LibraryFamily final {
public:
    explicit LibraryFamily(const PanelContext& context);
    // Builds the panels and wires them; the owner holds the family first, so that it reaches each panel the
    // moment it exists, as the reactions of the panels built before expect.
    void Build(ViewModelStartup& startup);
    ~LibraryFamily();

    LibraryFamily(const LibraryFamily&) = delete;
    LibraryFamily& operator=(const LibraryFamily&) = delete;

    StackEntries* Entries() const { return m_stackEntries.get(); }
    LibraryProjectsPanel* Projects() const { return m_projects.get(); }
    LibraryPanel* Library() const { return m_library.get(); }
    AnnotateViewModel* Annotate() const { return m_annotate.get(); }
    MosaicLibraryPanel* Mosaics() const { return m_mosaics.get(); }
    MosaicsViewActions* MosaicsView() const { return m_mosaicsView.get(); }

private:
    PanelContext m_ctx;
    MainViewModel& m_owner;
    std::unique_ptr<StackEntries> m_stackEntries;
    std::unique_ptr<LibraryPanel> m_library;
    std::unique_ptr<AnnotateViewModel> m_annotate;
    std::unique_ptr<MosaicLibraryPanel> m_mosaics;
    std::unique_ptr<MosaicsViewActions> m_mosaicsView;
    std::unique_ptr<LibraryProjectsPanel> m_projects;
};

} // namespace halvorn::app
