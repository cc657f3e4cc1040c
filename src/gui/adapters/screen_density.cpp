/*
 * Divides 1440 twips per inch by the primary screen's logical dots per inch and rounds: 96 gives
 * 15, 120 gives 12. A missing screen counts as 96, and a non-positive density gives 15.
 */
#include "gui/adapters/screen_density.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace vistrel {

int QtScreenDensity::twipsPerPixelX() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? static_cast<int>(std::lround(1440.0 / dpi)) : 15;
}

}  // namespace vistrel
