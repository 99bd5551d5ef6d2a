#pragma once

#include "viewmodels/common/SliderDefaults.h"
#include "viewmodels/details/DetailsPanel.h"
#include "viewmodels/header/HeaderPanel.h"
#include "viewmodels/owner/PanelContext.h"
#include "viewmodels/preview/PreviewPanel.h"

#include <memory>

namespace halvorn::app {

struct ViewModelStartup;

// The selected frame shown: the viewer, the header panel and the inspector column beside it, and the
// sliders' defaults.
class ViewerFamily final {
public:
    explicit ViewerFamily(const PanelContext& context);
    // Builds the panels and wires them; the owner holds the family first, so that it reaches each panel the
    // moment it exists, as the reactions of the panels built before expect.
    void Build(ViewModelStartup& startup);
    ~ViewerFamily();

    ViewerFamily(const ViewerFamily&) = delete;
    ViewerFamily& operator=(const ViewerFamily&) = delete;

    HeaderPanel* Header() const { return m_header.get(); }
    DetailsPanel* Inspector() const { return m_inspector.get(); }
    PreviewPanel* Preview() const { return m_preview.get(); }
    SliderDefaults* Defaults() const { return m_defaults.get(); }

private:
    // The selection changed: the header panel and the preview follow it.
    void ShowSelection();

    PanelContext m_ctx;
    MainViewModel& m_owner;
    std::unique_ptr<HeaderPanel> m_header;
    std::unique_ptr<DetailsPanel> m_inspector;
    std::unique_ptr<PreviewPanel> m_preview;
    std::unique_ptr<SliderDefaults> m_defaults;
};

} // namespace halvorn::app
