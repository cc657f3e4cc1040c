/*
 * Builds the About dialog in code: a fixed-size white window with the logo, title and version, the
 * maker's contact details in a group box, an etched line and two buttons. The constructor lays out
 * the widgets, declares the keys and connects the buttons, then calls Form_Load to fill in the
 * title and version. System Info goes to the shared StartSysInfo with the injected tool, which
 * shows its own message when nothing starts.
 */
#include "gui/frm_about.h"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "gui/twips.h"
#include "gui/window_keys.h"

namespace vistrel {

namespace {

QLabel* label(QWidget* parent, const QString& text, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}
}  // namespace

frmAbout::frmAbout(AppContext& ctx, SystemInfoTool& sysInfo, QWidget* parent)
    : QDialog(parent), ctx_(ctx), sysInfo_(sysInfo) {
    // CustomizeWindowHint drops the default title-bar buttons, so only the title, system menu and
    // close button remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Om Vistrel"));
    setWindowIcon(QIcon(QStringLiteral(":/vistrel.png")));
    // The fixed size stops the user from resizing the dialog.
    setFixedSize(px(5820), px(3720));
    // Without auto-fill the dialog would not paint the white Window colour set below.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setGeometry(8, 8, 80, 40);
    Image1->setPixmap(QPixmap(QStringLiteral(":/logo.png")));

    // The title is empty here and is set in Form_Load.
    lblTitle = label(this, {}, 100, 6, 280, 26);
    QFont titleFont = lblTitle->font();
    titleFont.setPointSizeF(14);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = label(this, {}, 100, 32, 280, 18);

    Frame1 = new QGroupBox(QStringLiteral("Kontaktinformation"), this);
    Frame1->setGeometry(8, 58, 372, 130);
    lblDescription = label(Frame1, QString::fromUtf8(maker::kCompany), 12, 22, 348, 18);
    Label1 = label(Frame1, QString::fromUtf8(maker::kAddress), 12, 42, 348, 18);
    Label2 = label(Frame1, QStringLiteral("Tel: ") + QString::fromUtf8(maker::kPhone), 12, 62,
                   348, 18);
    Label3 = label(Frame1, QStringLiteral("Fax: ") + QString::fromUtf8(maker::kFax), 12, 82,
                   348, 18);
    Label4 = label(Frame1, QStringLiteral("E-post: ") + QString::fromUtf8(maker::kSupportMail),
                   12, 102, 348, 18);

    // Two lines, dark over light, make the etched separator above the buttons.
    Line1 = new QFrame(this);
    // The two one-pixel lines sit at y 198 and 199.
    Line1->setGeometry(8, 198, 372, 1);
    Line1->setFrameShape(QFrame::NoFrame);
    // With NoFrame the frame draws nothing itself; auto-fill paints its palette colour as the
    // line.
    Line1->setAutoFillBackground(true);
    QPalette dark = Line1->palette();
    dark.setColor(QPalette::Window, QColor(128, 128, 128));
    Line1->setPalette(dark);
    Line2 = new QFrame(this);
    Line2->setGeometry(8, 199, 372, 1);
    Line2->setFrameShape(QFrame::NoFrame);
    Line2->setAutoFillBackground(true);
    QPalette light = Line2->palette();
    light.setColor(QPalette::Window, QColor(255, 255, 255));
    Line2->setPalette(light);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setGeometry(176, 210, 96, 28);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setGeometry(284, 210, 96, 28);
    declareKeys(*this, {cmdOK, cmdSysInfo}, cmdOK, cmdOK);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });

    // Called last, because it writes into labels that must already exist.
    Form_Load();
}

void frmAbout::Form_Load() {
    lblVersion->setText(QStringLiteral("Version ") + QString::fromUtf8(kVersion));
    lblTitle->setText(QString::fromUtf8(kAppTitle));
}

void frmAbout::cmdOK_Click() {
    accept();
}

void frmAbout::cmdSysInfo_Click() {
    StartSysInfo();
}

void frmAbout::StartSysInfo() {
    // The qualified name calls the free function in core; the unqualified name would call this
    // member again.
    vistrel::StartSysInfo(ctx_, sysInfo_);
}

}  // namespace vistrel
