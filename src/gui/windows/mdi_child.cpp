/*
 * Wraps a fixed-size widget in a frameless MDI sub-window that sits at the top left of the area
 * and stays hidden until Show. Visibility and position are read from and set on that sub-window,
 * not on the widget itself.
 */
#include "gui/windows/mdi_child.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "gui/look/fonts_and_controls.h"
#include "gui/look/twips.h"
#include "gui/windows/window_keys.h"

namespace vistrel {

MdiChild::MdiChild(QMdiArea& area, int widthTwips, int heightTwips)
    : area_(area) {
    paintBackground(this, Qt::white);
    setFixedSize(px(widthTwips), px(heightTwips));
    sub_ = area.addSubWindow(this, Qt::FramelessWindowHint);
    // Closing the sub-window leaves it in place; the hub removes it with deleteLater instead.
    sub_->setAttribute(Qt::WA_DeleteOnClose, false);
    sub_->setFixedSize(size());
    sub_->move(0, 0);
    sub_->hide();
}

// The window's own state, whether or not the main window shows.
bool MdiChild::Visible() const {
    return !sub_->isHidden();
}

void MdiChild::Show() {
    sub_->show();
    sub_->raise();
    area_.setActiveSubWindow(sub_);
    focusWindow(*this);
}

void MdiChild::Hide() {
    sub_->hide();
}

// The arguments are top then left, while move takes x then y.
void MdiChild::setTopLeft(int top, int left) {
    sub_->move(left, top);
}

int MdiChild::Top() const {
    return sub_->y();
}

int MdiChild::Left() const {
    return sub_->x();
}

}  // namespace vistrel
