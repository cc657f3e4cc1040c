/*
 * Builds a modal box showing one patient's number, name, address, and postcode with town, read
 * from that patient's file under the data path. ReadPatientFile fills the four value labels, and
 * OK accepts the dialog.
 */
#include "gui/frm_pat_info.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "gui/look.h"
#include "gui/twips.h"
#include "gui/window_hub.h"
#include "gui/window_keys.h"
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
    Frame1->setGeometry(8, 6, width() - 16, 124);
    // Each row puts the caption at x 10 and the value at x 96, as tall as the caption and ending
    // 10 pixels short of the frame's right edge; rows are 24 pixels apart.
    auto row = [this](const char* caption, int y, QLabel*& captionLabel, QLabel*& value,
                      const char* placeholder) {
        captionLabel = new QLabel(QString::fromUtf8(caption), Frame1);
        captionLabel->adjustSize();
        captionLabel->move(10, y);
        // The placeholder text shows until ReadPatientFile sets the value.
        value = new QLabel(QString::fromUtf8(placeholder), Frame1);
        value->setGeometry(96, y, Frame1->width() - 106, captionLabel->height());
    };
    row("Personnr:", 24, Label1, txtPnr, "txtPnr");
    row("Namn:", 48, Label2, txtName, "txtName");
    row("Adress:", 72, Label4, txtAddress, "txtAddress");
    row("Postnr, ort:", 96, Label5, txtZipCity, "txtZipCity");

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    // Centred: for a width of 90, x is half of whatever width remains.
    cmdOK->setGeometry((width() - 90) / 2, height() - 38, 90, 28);
    // OK is neither the default nor the cancel button: Escape does nothing.
    declareKeys(*this, {cmdOK});
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

void frmPatInfo::ReadPatientFile(const std::string& pPnr) {
    // All details are read before any label changes, so a failed read leaves the labels as they
    // were.
    const records::PatientDetails d =
        records::ReadPatientDetails(hub_.ctx().login.gDataPath, pPnr);
    txtPnr->setText(qs(d.pnr));
    txtName->setText(qs(d.name));
    txtAddress->setText(qs(d.address));
    txtZipCity->setText(qs(d.zipCity));
}

void frmPatInfo::cmdOK_Click() {
    accept();
}

}  // namespace vistrel
