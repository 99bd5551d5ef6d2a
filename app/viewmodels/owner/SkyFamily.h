#pragma once

#include "viewmodels/owner/PanelContext.h"
#include "viewmodels/publish/PublishViewModel.h"
#include "viewmodels/sky/SkyPanel.h"
#include "viewmodels/sky/StarDatabasePanel.h"

#include <memory>

namespace halvorn::app {

struct ViewModelStartup;

// The sky of the picture on screen: the star database it is solved with, its solution described and saved,
// and the observation log solved pictures are published to.
class SkyFamily final {
public:
    explicit SkyFamily(const PanelContext& context);
    // Builds the panels and wires them; the owner holds the family first, so that it reaches each panel the
    // moment it exists, as the reactions of the panels built before expect.
    void Build(ViewModelStartup& startup);
    ~SkyFamily();

    SkyFamily(const SkyFamily&) = delete;
    SkyFamily& operator=(const SkyFamily&) = delete;

    StarDatabasePanel* StarDatabase() const { return m_starDatabase.get(); }
    PublishViewModel* Publish() const { return m_publish.get(); }
    SkyPanel* Sky() const { return m_sky.get(); }

private:
    PanelContext m_ctx;
    MainViewModel& m_owner;
    std::unique_ptr<SkyPanel> m_sky;
    std::unique_ptr<StarDatabasePanel> m_starDatabase;
    std::unique_ptr<PublishViewModel> m_publish;
};

} // namespace halvorn::app
