/*
 * Counts the stars and halos that a star field of a given size has for the session's night and,
 * when a file is named, paints that field over black and saves it as PNG.
 */
#include "Commands.h"

#include "services/NightVision.h"
#include "services/StarFieldPicture.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace halvorn::hvvm {
namespace {

int Side(const std::string& text) {
    std::size_t used = 0;
    int side = -1;
    try {
        side = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // The whole text must be a number: "12x" reads as 12 but uses two of its three characters. An
    // empty text does match a used count of 0, and is refused because side is still -1.
    if (used != text.size() || side < 0 || side > 8192) {
        throw std::invalid_argument("A star field's width and height are whole numbers from 0 to 8192, not '" + text +
                                    "'.");
    }
    return side;
}

} // namespace

Json RunStarField(Session& session, const Arguments& args) {
    std::string png;
    Arguments sides;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--png" && i + 1 < args.size()) {
            png = args[++i];
        } else {
            sides.push_back(args[i]);
        }
    }
    if (sides.size() != 2) {
        throw std::invalid_argument("usage: hvvm star-field W H [--png OUT]");
    }
    const QSizeF size(Side(sides[0]), Side(sides[1]));
    const auto stars = app::StarFieldPicture::Stars(size, session.Night);
    const auto halos = std::count_if(stars.begin(), stars.end(), [](const auto& star) { return star.Halo.has_value(); });
    if (!png.empty()) {
        // A side of 0 is allowed, but an image without pixels cannot be painted on, so 0 by 0 gets
        // a picture of 1 by 1.
        QImage picture(size.toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::black);
        {
            // The block ends the painter before the picture is saved.
            QPainter painter(&picture);
            app::StarFieldPicture::Paint(painter, size, session.Night);
        }
        SavePng(picture, png);
    }
    return Json{{"Stars", stars.size()}, {"Halos", halos}};
}

} // namespace halvorn::hvvm
