/*
 * Shared helpers that give every window the same fonts, backgrounds, buttons and labels. Fonts
 * list fallback families so a system without the first face still gets a sans-serif one.
 * Transparent labels build on plain labels, so they never read their text as markup.
 */
#include "gui/look/fonts_and_controls.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace vistrel {

QFont verdana(double points) {
    QFont f;
    // Families are tried in order; the style hint covers a system that has none of them.
    f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    return f;
}

QFont msSansSerif(double points) {
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                   QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    return f;
}

void paintBackground(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    // Without auto-fill the palette's Window colour would not be painted behind the children.
    w->setAutoFillBackground(true);
}

QPushButton* plainButton(QWidget* parent, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    // Both flags are cleared so that focusing the button does not make Enter press it; MdiChild
    // maps Enter to its chosen default button instead.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLabel* plainLabel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* transparentLabel(QWidget* parent, const QString& text) {
    QLabel* l = plainLabel(parent, text);
    l->setAttribute(Qt::WA_TranslucentBackground);
    // Lets a background picture painted below the label show through its area.
    l->setAutoFillBackground(false);
    return l;
}

}  // namespace vistrel
