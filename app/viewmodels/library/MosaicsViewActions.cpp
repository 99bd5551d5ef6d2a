/*
 * Turns clicks and menu picks on mosaic cards into calls of the stitcher's opener, or into a
 * card's removal from the library. Every way into the stitcher passes through Open, with files, a
 * recipe or neither. Cards are found by index at the time of the click, but menu actions carry
 * their own copies.
 */
#include "viewmodels/library/MosaicsViewActions.h"

#include "viewmodels/menu/MenuBuilder.h"
#include "viewmodels/mosaic/MosaicLibraryPanel.h"

namespace halvorn::app {

MosaicsViewActions::MosaicsViewActions(MosaicLibraryPanel& mosaics, QObject* parent)
    : QObject(parent), m_mosaics(mosaics) {}

void MosaicsViewActions::Open(std::vector<std::string> files, std::optional<MosaicRecipe> recipe) {
    // Calling an empty std::function would throw, so without an opener the request is dropped.
    if (m_open) {
        m_open(std::move(files), std::move(recipe));
    }
}

// The pointer leads into the library's own list and holds only until that list changes; callers
// copy the recipe at once.
const MosaicRecipe* MosaicsViewActions::RecipeOf(int index) const {
    const auto& cards = m_mosaics.Cards();
    if (index < 0 || index >= static_cast<int>(cards.size())) {
        return nullptr;
    }
    return &cards[static_cast<std::size_t>(index)].Recipe;
}

void MosaicsViewActions::NewMosaic() {
    Open({}, std::nullopt);
}

void MosaicsViewActions::OpenMosaicCard(int index) {
    if (const MosaicRecipe* recipe = RecipeOf(index)) {
        Open({}, *recipe);
    }
}

std::vector<MenuItem> MosaicsViewActions::MosaicMenuItems(int index) {
    const MosaicRecipe* found = RecipeOf(index);
    if (found == nullptr) {
        return {};
    }
    // Each action works on the recipe as it was when the menu opened: the list may be read again meanwhile.
    const MosaicRecipe recipe = *found;
    const std::string id = recipe.Id;
    MenuBuilder menu;
    menu.Entry(QStringLiteral("Stitch again"), [this, recipe] { Open({}, recipe); },
               {.Hint = QStringLiteral("with its settings")});
    // Passes the panel files without a recipe, the reverse of the entry above.
    menu.Entry(QStringLiteral("Open its panels"), [this, panels = recipe.Panels] { Open(panels, std::nullopt); },
               {.Hint = QStringLiteral("without stitching")});
    menu.Entry(
        QStringLiteral("Remove from the list"),
        [this, id] {
            // Searches by id, not by the index the menu opened with: if card 2 has since moved to
            // 3, removing 2 would take another mosaic. An id no longer listed removes nothing. The
            // loop returns right after ForgetMosaic, since the list it walks may have changed.
            const auto& cards = m_mosaics.Cards();
            for (std::size_t i = 0; i < cards.size(); ++i) {
                if (cards[i].Recipe.Id == id) {
                    m_mosaics.ForgetMosaic(static_cast<int>(i));
                    return;
                }
            }
        },
        {.Hint = QStringLiteral("panels are kept")});
    return menu.TakeItems();
}

MenuModel* MosaicsViewActions::MosaicMenu(int index) {
    // The former menu is given up before the index is checked, so asking for a card that isn't
    // listed also ends it.
    if (m_menu != nullptr) {
        m_menu->deleteLater();
    }
    std::vector<MenuItem> items = MosaicMenuItems(index);
    if (items.empty()) {
        return nullptr;
    }
    m_menu = new MenuModel(std::move(items), this);
    return m_menu;
}

} // namespace halvorn::app
