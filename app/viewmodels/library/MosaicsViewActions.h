#pragma once

#include "stores/MosaicRecipe.h"
#include "viewmodels/menu/MenuModel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

class MosaicLibraryPanel;

// What the Mosaics view's clicks and menus do: each hands the Mosaic Stitcher files or a recipe (through the
// opener the window gives, which refuses a recipe while the stitcher is open) or forgets a card. The view keeps
// no state; the cards are the mosaic library's. UI thread only.
class MosaicsViewActions final : public QObject {
    Q_OBJECT

public:
    // Opens the stitcher with panel files and, to stitch again, a recipe (either may be empty).
    using MosaicOpener = std::function<void(std::vector<std::string> files, std::optional<MosaicRecipe> recipe)>;

    explicit MosaicsViewActions(MosaicLibraryPanel& mosaics, QObject* parent = nullptr);

    // The window's stitcher; until it is given, the clicks do nothing.
    void SetMosaicOpener(MosaicOpener opener) { m_open = std::move(opener); }

    // "New mosaic…": the stitcher opens empty.
    Q_INVOKABLE void NewMosaic();
    // A card's click: its recipe stitched again.
    Q_INVOKABLE void OpenMosaicCard(int index);
    // The card's menu: "Stitch again", "Open its panels", "Remove from the list"; none for a card not listed.
    std::vector<MenuItem> MosaicMenuItems(int index);
    // The same as a menu model for the one pop-up, owned here until the next menu is asked for.
    Q_INVOKABLE halvorn::app::MenuModel* MosaicMenu(int index);

private:
    const MosaicRecipe* RecipeOf(int index) const;
    void Open(std::vector<std::string> files, std::optional<MosaicRecipe> recipe);

    MosaicLibraryPanel& m_mosaics;
    MosaicOpener m_open;
    QPointer<MenuModel> m_menu;
};

} // namespace halvorn::app
