#pragma once

#include <QWidget>

namespace vistrel {

// Window layouts are measured in twips: 15 to a pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;
// Rounded to the nearest pixel, the same way on both sides of 0: a picture
// taller than its window stands above its top.
constexpr int px(int twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

// What a widget measures on the screen, in twips.
constexpr int twips(int pixels) { return pixels * kTwipsPerPixel; }

// Every window places its controls through these, in twips.
inline void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
}
// Moves a control, keeping the size it has.
inline void place(QWidget* w, int left, int top) {
    w->move(px(left), px(top));
}

}  // namespace vistrel
