#pragma once

#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/open/OpenPanel.h"
#include "viewmodels/owner/PanelContext.h"
#include "viewmodels/start/StartPanel.h"

#include <memory>

namespace halvorn::app {

// The ways in and out of the frame list: pictures opened from outside, the start page with its recent
// folders, and Edit…, which hands a picture to the editor.
class OpenFamily final {
public:
    explicit OpenFamily(const PanelContext& context);
    // Builds the panels and wires them; the owner holds the family first, so that it reaches each panel the
    // moment it exists, as the reactions of the panels built before expect.
    void Build();
    ~OpenFamily();

    OpenFamily(const OpenFamily&) = delete;
    OpenFamily& operator=(const OpenFamily&) = delete;

    EditPanel* Edit() const { return m_edit.get(); }
    OpenPanel* Open() const { return m_open.get(); }
    StartPanel* Start() const { return m_start.get(); }

private:
    PanelContext m_ctx;
    MainViewModel& m_owner;
    std::unique_ptr<EditPanel> m_edit;
    std::unique_ptr<OpenPanel> m_open;
    std::unique_ptr<StartPanel> m_start;
};

} // namespace halvorn::app
