/*
 * Wraps a fixed-size widget in a borderless sub-window of the main window's area, starting hidden
 * at the top-left. Show, Hide and the position calls act on that sub-window, not on the widget
 * itself. Key presses give Enter and Escape to buttons the subclass names.
 */
#include "gui/mdi_child.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "gui/look.h"
#include "gui/twips.h"

namespace vistrel {

MdiChild::MdiChild(QMdiArea& area, int widthTwips, int heightTwips)
    : area_(area) {
    paintBackground(this, Qt::white);
    // Sizes are given in twips and rounded to pixels, so 11970 twips becomes 798 pixels.
    setFixedSize(px(widthTwips), px(heightTwips));
    sub_ = area.addSubWindow(this, Qt::FramelessWindowHint);
    // Closing the sub-window then leaves it in place, so the same child can be shown again.
    sub_->setAttribute(Qt::WA_DeleteOnClose, false);
    // The sub-window takes the widget's pixel size, so a frameless sub-window adds nothing around
    // it.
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
}

void MdiChild::Hide() {
    sub_->hide();
}

// Arguments come top first, while move takes x then y, hence the swap.
void MdiChild::setTopLeft(int top, int left) {
    sub_->move(left, top);
}

int MdiChild::Top() const {
    return sub_->y();
}

int MdiChild::Left() const {
    return sub_->x();
}

void MdiChild::keyPressEvent(QKeyEvent* event) {
    QPushButton* target = nullptr;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        target = default_;
    else if (event->key() == Qt::Key_Escape)
        target = cancel_;
    // A button that was never set, has been deleted, is hidden inside this window or is disabled
    // is skipped, and the key goes on to the widget's normal handling.
    if (target && target->isVisibleTo(this) && target->isEnabled()) {
        event->accept();
        target->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace vistrel
