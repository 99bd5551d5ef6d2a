#pragma once

#include "viewmodels/colour/ColourPanel.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/owner/PanelContext.h"

#include <memory>

namespace halvorn::app {

struct ViewModelStartup;

// What the scan hands to the other windows (workflow, mosaic, planner) and the colour pictures it offers;
// both make stacks outside the stack card.
class HandOffsFamily final {
public:
    explicit HandOffsFamily(const PanelContext& context);
    // Builds the panels and wires them; the owner holds the family first, so that it reaches each panel the
    // moment it exists, as the reactions of the panels built before expect.
    void Build(ViewModelStartup& startup);
    ~HandOffsFamily();

    HandOffsFamily(const HandOffsFamily&) = delete;
    HandOffsFamily& operator=(const HandOffsFamily&) = delete;

    HandOffsPanel* HandOffs() const { return m_handOffs.get(); }
    ColourPanel* Colour() const { return m_colour.get(); }

private:
    PanelContext m_ctx;
    MainViewModel& m_owner;
    std::unique_ptr<HandOffsPanel> m_handOffs;
    std::unique_ptr<ColourPanel> m_colour;
};

} // namespace halvorn::app
