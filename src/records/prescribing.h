#pragma once

#include <optional>
#include <string>

#include "core/app_context.h"
#include "platform/browser.h"
#include "platform/pause.h"
#include "platform/xml.h"

namespace vistrel::records {

// What the user is told when Fendra's prescribing page cannot be used.
inline constexpr const char* kFendraConnectionMessage =
    "Kunde inte ansluta till Fendras server. Kontrollera din internetförbindelse.";
// Put before the description of a failure to build the prescription document.
inline constexpr const char* kPrescriptionFileFailed = "Kunde inte skapa förskrivningsfil: ";

// What a hand-off to the prescribing page uses besides the documents.
struct Prescribing {
    AppContext& ctx;
    Browser& browser;
    Pause& pause;
    // The longest wait for the page to load; then it counts as unreachable.
    int pageTimeoutMs = 60000;
};

// <server base URL><prescribing-page path> of the login state.
std::string PrescribingPageUrl(const LoginState& login);

// The prescription document: the prescriber's part (user name, password,
// incoming folder, version), then with a patient document its PatientData
// and a MedicalList of its current products, moved out of it; without one
// (nullptr) the prescriber's part ends with Pnr = `patientPnr`. A failure is
// reported ("Kunde inte skapa förskrivningsfil: " + description, critical)
// and gives nothing.
std::optional<xml::Document> CreatePrescriptionXML(AppContext& ctx, xml::Document* xmlDoc,
                                                   const std::string& patientPnr);

// The document's text as it goes into the page's field: the serialised
// document, with every line break inside it written as a character
// reference. A browser posts each raw line break as CR LF, and an XML
// reader turns a raw CR into LF; this way the page reads the texts exactly.
std::string PrescriptionText(const xml::Document& presc);

// "Ordinera" of the patient window: loads the patient file of `pnr` (the
// patient window's txtPnr) as every reader does, builds the document and
// hands it to the page. A missing or damaged file is reported by its
// description (critical), another failure as number and description.
void PrescribeForPatient(Prescribing& p, const std::string& pnr);

// Opens the page in a new browser window, waits for it, puts the document
// into the field txtXml of its first form, submits that form and shows the
// window maximised in front. A page that cannot be loaded in time or lacks
// the form or field gives the connection message; other failures end it
// silently. A window that was not shown yet is closed at a failure, and so
// is the window when there is no document (its failure has been reported).
void OpenPrescribingPage(Prescribing& p, const xml::Document* presc);

// The search window's road for a person without a patient file (`pnr`, the
// search text without hyphens): the window is shown maximised once the page
// has loaded, then the document holding only the prescriber's part and the
// number goes into the page. Errors other than the connection ones are
// shown as "Fel uppstod: [<number>] <description>"; a failing activation
// alone is ignored.
void OpenNewPrescription(Prescribing& p, const std::string& pnr);

// Never called by the program. Logs in on the page through its form Login
// with the login state and `pnr`.
void OpenWebLogin(Prescribing& p, const std::string& pnr);

}  // namespace vistrel::records
