/*
 * Builds the About dialog by hand at a fixed size, placing each control at twip coordinates, and
 * fills in the title and version through Form_Load at the end of the constructor. OK accepts the
 * dialog. The system-information button passes the context and tool given at construction to the
 * program-wide StartSysInfo routine.
 */
#include "gui/windows/frm_about.h"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "gui/look/twips.h"
#include "gui/windows/window_keys.h"

namespace vistrel {

namespace {

// The parent takes ownership of the new label, as Qt parents do, so the caller only keeps the
// pointer.
QLabel* label(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* l = new QLabel(text, parent);
    place(l, left, top, width, height);
    return l;
}
}  // namespace

frmAbout::frmAbout(AppContext& ctx, SystemInfoTool& sysInfo, QWidget* parent)
    : QDialog(parent), ctx_(ctx), sysInfo_(sysInfo) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Om Vistrel"));
    setWindowIcon(QIcon(QStringLiteral(":/vistrel.png")));
    setFixedSize(px(5820), px(3720));
    // Auto-fill makes the palette's white Window colour paint the whole dialog background.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new QLabel(this);
    place(Image1, 120, 120, 1200, 600);
    Image1->setPixmap(QPixmap(QStringLiteral(":/logo.png")));

    // Both start empty; Form_Load sets their text.
    lblTitle = label(this, {}, 1500, 90, 4200, 390);
    QFont titleFont = lblTitle->font();
    titleFont.setPointSizeF(14);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = label(this, {}, 1500, 480, 4200, 270);

    Frame1 = new QGroupBox(QStringLiteral("Kontaktinformation"), this);
    place(Frame1, 120, 870, 5580, 1950);
    lblDescription = label(Frame1, QString::fromUtf8(maker::kCompany), 180, 330, 5220, 270);
    Label1 = label(Frame1, QString::fromUtf8(maker::kAddress), 180, 630, 5220, 270);
    Label2 = label(Frame1, QStringLiteral("Tel: ") + QString::fromUtf8(maker::kPhone), 180, 930, 5220, 270);
    Label3 = label(Frame1, QStringLiteral("Fax: ") + QString::fromUtf8(maker::kFax), 180, 1230, 5220, 270);
    Label4 = label(Frame1, QStringLiteral("E-post: ") + QString::fromUtf8(maker::kSupportMail),
                   180, 1530, 5220, 270);

    // Two lines, dark over light, make the etched separator above the buttons.
    Line1 = new QFrame(this);
    place(Line1, 120, 2970, 5580, 15);
    // With no frame drawn and auto-fill on, each QFrame becomes a solid bar in its palette's
    // Window colour.
    Line1->setFrameShape(QFrame::NoFrame);
    Line1->setAutoFillBackground(true);
    QPalette dark = Line1->palette();
    dark.setColor(QPalette::Window, QColor(128, 128, 128));
    Line1->setPalette(dark);
    Line2 = new QFrame(this);
    // Line2 starts at 2985, where Line1 ends (2970 + 15), so the two bars touch.
    place(Line2, 120, 2985, 5580, 15);
    Line2->setFrameShape(QFrame::NoFrame);
    Line2->setAutoFillBackground(true);
    QPalette light = Line2->palette();
    light.setColor(QPalette::Window, QColor(255, 255, 255));
    Line2->setPalette(light);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    place(cmdOK, 2640, 3150, 1440, 420);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    // The buttons share the frame's right edge: 4260 + 1440 = 5700 = 120 + 5580, with 180 between
    // OK (which ends at 4080) and this button.
    place(cmdSysInfo, 4260, 3150, 1440, 420);
    declareKeys(*this, {.focusOrder = {cmdOK, cmdSysInfo}, .defaultButton = cmdOK, .cancelButton = cmdOK});

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });

    // Running the load here means the texts are set before the dialog is first shown.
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
    // The qualified name reaches the namespace-level function; unqualified, it would find this
    // member and call itself.
    vistrel::StartSysInfo(ctx_, sysInfo_);
}

}  // namespace vistrel
