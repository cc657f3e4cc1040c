#pragma once

#include <QWidget>

class QMdiArea;
class QMdiSubWindow;

namespace vistrel {

// A child window of the main window: borderless, inside its client area,
// hidden until shown. Its keyboard is declared with declareKeys.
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

private:
    QMdiArea& area_;
    QMdiSubWindow* sub_;
};

}  // namespace vistrel
