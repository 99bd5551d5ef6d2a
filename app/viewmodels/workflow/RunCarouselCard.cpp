/*
 * Copies a card computed by RunCarouselLayout into the Qt value type that the window binds.
 */
#include "viewmodels/workflow/RunCarouselCard.h"

namespace halvorn::app {

RunCarouselCard RunCarouselCard::Of(const RunCarouselLayout::Card& card) {
    // fromStdString decodes UTF-8, which the "·" in the state texts needs.
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    // A field added to the layout's card must be added here too, or it silently keeps its default.
    return RunCarouselCard{.Id = text(card.Id),
                           .Header = text(card.Header),
                           .Title = text(card.Title),
                           .StateText = text(card.StateText),
                           .StateColour = text(card.StateColour),
                           .Detail = text(card.Detail),
                           .PictureOf = text(card.PictureOf),
                           .PictureStamp = text(card.PictureStamp),
                           .Running = card.Running,
                           .Offset = card.Offset,
                           .Shift = card.Shift,
                           .Scale = card.Scale,
                           .Opacity = card.Opacity,
                           .Z = card.Z};
}

} // namespace halvorn::app
