#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QMdiArea;
class QMdiSubWindow;

namespace vistrel {

// A child window of the main window: borderless, inside its client area,
// hidden until shown. Enter and Escape press the window's default and
// cancel buttons, as in a dialog.
class MdiChild : public QWidget {
    Q_OBJECT
public:
    MdiChild(QMdiArea& area, int widthTwips, int heightTwips);

    bool Visible() const;
    void Show();
    void Hide();
    // Position inside the main window's client area, in pixels.
    void setTopLeft(int top, int left);
    int Top() const;
    int Left() const;

    QMdiSubWindow* subWindow() const { return sub_; }

protected:
    void setDefaultButton(QPushButton* b) { default_ = b; }
    void setCancelButton(QPushButton* b) { cancel_ = b; }
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMdiArea& area_;
    QMdiSubWindow* sub_;
    QPointer<QPushButton> default_;
    QPointer<QPushButton> cancel_;
};

}  // namespace vistrel
