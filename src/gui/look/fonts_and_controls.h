#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace vistrel {

// Verdana where the system has it, a plain sans-serif face where it does not.
QFont verdana(double points);
// The desktop program's default dialog face, or the nearest sans-serif.
QFont msSansSerif(double points);

// A widget painted in one colour behind its children.
void paintBackground(QWidget* w, const QColor& colour);

// A button that Enter does not press unless the window makes it its default.
QPushButton* plainButton(QWidget* parent, const QString& caption);

// A label that shows its text exactly as it stands: names and notes come
// from files and messages, and must never be read as markup.
QLabel* plainLabel(QWidget* parent, const QString& text = {});

// A plain label that lets what lies behind it show through.
QLabel* transparentLabel(QWidget* parent, const QString& text);

// Qt text from the program's UTF-8 strings, and back.
inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }

}  // namespace vistrel
