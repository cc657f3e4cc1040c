/*
 * Builds the read-only patient details dialog: four caption-and-value rows in a frame.
 * ReadPatientFile fills it from records::ReadPatientDetails, and OK closes it through accept.
 */
#include "gui/windows/frm_pat_info.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "gui/look/fonts_and_controls.h"
#include "gui/look/twips.h"
#include "gui/windows/window_hub.h"
#include "gui/windows/window_keys.h"
#include "records/patient_search.h"

namespace vistrel {

frmPatInfo::frmPatInfo(WindowHub& hub)
    : QDialog(hub.dialogOwner(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      hub_(hub) {
    setWindowTitle(QStringLiteral("Vistrel"));
    setWindowIcon(QIcon(QStringLiteral(":/vistrel.png")));
    setFixedSize(px(5160), px(2625));
    setModal(true);
    paintBackground(this, Qt::white);

    Frame1 = new QGroupBox(QStringLiteral("Patientuppgifter"), this);
    paintBackground(Frame1, Qt::white);
    place(Frame1, 120, 90, twips(width()) - 240, 1860);
    // Each row puts a sized caption at x 150 and a value label running from 1440 to 150 short of
    // the frame's right edge, as tall as its caption. The placeholder shows until a file is read.
    auto row = [this](const char* caption, int y, QLabel*& captionLabel, QLabel*& value,
                      const char* placeholder) {
        captionLabel = new QLabel(QString::fromUtf8(caption), Frame1);
        captionLabel->adjustSize();
        place(captionLabel, 150, y);
        value = plainLabel(Frame1, QString::fromUtf8(placeholder));
        place(value, 1440, y, twips(Frame1->width()) - 1590, twips(captionLabel->height()));
    };
    row("Personnr:", 360, Label1, txtPnr, "txtPnr");
    row("Namn:", 720, Label2, txtName, "txtName");
    row("Adress:", 1080, Label4, txtAddress, "txtAddress");
    row("Postnr, ort:", 1440, Label5, txtZipCity, "txtZipCity");

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    // Centred: in a dialog 5160 wide, OK starts at (5160 - 1350) / 2 = 1905, sitting 570 above the
    // bottom.
    place(cmdOK, (twips(width()) - 1350) / 2, twips(height()) - 570, 1350, 420);
    // OK is neither the default nor the cancel button: Escape does nothing.
    declareKeys(*this, {.focusOrder = {cmdOK}});
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

void frmPatInfo::ReadPatientFile(const std::string& pPnr) {
    // All details are read before any label changes, so a failing load leaves the labels as they
    // were.
    const records::PatientDetails d = records::ReadPatientDetails(hub_.ctx(), pPnr);
    txtPnr->setText(qs(d.pnr));
    txtName->setText(qs(d.name));
    txtAddress->setText(qs(d.address));
    txtZipCity->setText(qs(d.zipCity));
}

void frmPatInfo::cmdOK_Click() {
    accept();
}

}  // namespace vistrel
