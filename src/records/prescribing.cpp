#include "records/prescribing.h"

#include <memory>
#include <string_view>

#include "core/errors.h"
#include "core/patient_file.h"
#include "core/patient_files.h"
#include "core/reports.h"
#include "platform/error.h"

namespace vistrel::records {

namespace {

constexpr int kPrescribingPauseMs = 100;
constexpr int kWebLoginPauseMs = 500;

xml::Document BuildPrescriptionXML(const AppContext& ctx, xml::Document* xmlDoc, const std::string& patientPnr) {
    xml::Document presc;
    presc.appendDeclaration();
    xml::Node patient = presc.appendRoot("Patient");
    xml::Node info = patient.appendElement("PrescriberInfo");
    info.appendElement("Username", ctx.login.gUsername);
    info.appendElement("Password", ctx.login.gPassword);
    info.appendElement("Path", ctx.inFolder());
    info.appendElement("Version", kVersion);
    if (!xmlDoc) {
        info.appendElement("Pnr", patientPnr);
        return presc;
    }
    patient.append(patient::PatientDataNode(*xmlDoc));
    // The current products are gathered in the patient document first: a
    // move inside one document keeps every selected element (a current
    // product inside another one too), a move across documents copies.
    const std::vector<xml::Node> current = patient::CurrentProducts(*xmlDoc);
    xml::Node list = xmlDoc->root().appendElement("MedicalList");
    for (const xml::Node& product : current)
        list.append(product);
    patient.append(list);
    return presc;
}

bool isConnectionError(std::int32_t number) {
    return number == err::kNoSuchMember || number == errServiceResponse || number == err::kServerUnreachable;
}

// The browser window of one hand-off. Until it has been shown, leaving the
// hand-off closes it: no browser may be left running where nobody sees it.
class HandOffWindow {
public:
    explicit HandOffWindow(Browser& browser) : window_(browser.create()) {}
    ~HandOffWindow() {
        if (!shown_)
            window_->close();
    }
    HandOffWindow(const HandOffWindow&) = delete;
    HandOffWindow& operator=(const HandOffWindow&) = delete;

    BrowserWindow* operator->() { return window_.get(); }

    void openPage(Prescribing& p, int pauseMs) {
        window_->navigate(PrescribingPageUrl(p.ctx.login));
        int waited = 0;
        while (window_->readyState() != 4) {
            if (waited >= p.pageTimeoutMs)
                raisePlatform(err::kServerUnreachable, "sidan laddades inte klart i tid");
            p.pause.pause(pauseMs);
            waited += pauseMs;
        }
    }
    void showMaximized() {
        window_->showMaximized();
        shown_ = true;
    }

private:
    std::unique_ptr<BrowserWindow> window_;
    bool shown_ = false;
};

// Runs a hand-off; its error, if any, is returned for the caller to report.
template <class Body>
std::optional<AppError> attempt(Body&& body) {
    try {
        body();
        return std::nullopt;
    } catch (const std::exception& e) {
        return asAppError(e);
    }
}

// Other failures end the hand-off quietly; a browser that never started
// would leave the user waiting for a page that does not come.
void reportHandOffFailure(Prescribing& p, const std::optional<AppError>& failure) {
    if (!failure)
        return;
    if (isConnectionError(failure->number()))
        p.ctx.message(kFendraConnectionMessage, Icon::Critical);
    else if (failure->number() == err::kCannotStartBrowser)
        report(p.ctx, ReportForm::Description, *failure);
}

}  // namespace

std::string PrescribingPageUrl(const LoginState& login) {
    return login.gServer + login.gInitXmlUrl;
}

std::optional<xml::Document> CreatePrescriptionXML(AppContext& ctx, xml::Document* xmlDoc,
                                                   const std::string& patientPnr) {
    std::optional<xml::Document> presc;
    handled(ctx, ReportForm::FixedText, [&] { presc = BuildPrescriptionXML(ctx, xmlDoc, patientPnr); },
            kPrescriptionFileFailed);
    return presc;
}

std::string PrescriptionText(const xml::Document& presc) {
    const std::string text = presc.xml();
    std::string out;
    out.reserve(text.size());
    // Sections whose content is taken literally keep their line breaks;
    // outside them a '<' in a text is always escaped, so the scan is exact.
    static constexpr std::pair<std::string_view, std::string_view> kLiteral[] = {
        {"<![CDATA[", "]]>"}, {"<!--", "-->"}, {"<?", "?>"}};
    std::size_t i = 0;
    while (i < text.size()) {
        bool literal = false;
        for (const auto& [open, close] : kLiteral) {
            if (text.compare(i, open.size(), open) == 0) {
                const std::size_t end = text.find(close, i + open.size());
                const std::size_t stop = end == std::string::npos ? text.size() : end + close.size();
                out.append(text, i, stop - i);
                i = stop;
                literal = true;
                break;
            }
        }
        if (literal)
            continue;
        const char c = text[i++];
        if (c == '\n')
            out += "&#10;";
        else if (c == '\r')
            out += "&#13;";
        else
            out += c;
    }
    return out;
}

void PrescribeForPatient(Prescribing& p, const std::string& pnr) {
    std::optional<xml::Document> presc;
    try {
        xml::Document patientDoc =
            patient::PatientFiles(p.ctx).loadOwn(pnr, patient::IfMissing::PatientFileMissing);
        presc = CreatePrescriptionXML(p.ctx, &patientDoc, "");
    } catch (const std::exception& e) {
        const AppError error = asAppError(e);
        const bool fileError = error.number() == errPatientFile || error.number() == errPatientFileMissing;
        report(p.ctx, fileError ? ReportForm::Description : ReportForm::NumberDescription, error);
        return;
    }
    OpenPrescribingPage(p, presc ? &*presc : nullptr);
}

void OpenPrescribingPage(Prescribing& p, const xml::Document* presc) {
    reportHandOffFailure(p, attempt([&] {
        HandOffWindow window(p.browser);
        if (!presc)
            return;  // its failure has been reported; the window goes unused
        window.openPage(p, kPrescribingPauseMs);
        window->setFormField(kFirstForm, "txtXml", PrescriptionText(*presc));
        window->submitForm(kFirstForm);
        window.showMaximized();
        window->show();
        window->activate();
    }));
}

void OpenNewPrescription(Prescribing& p, const std::string& pnr) {
    const std::optional<AppError> failure = attempt([&] {
        HandOffWindow window(p.browser);
        window.openPage(p, kPrescribingPauseMs);
        window.showMaximized();
        const std::optional<xml::Document> presc = CreatePrescriptionXML(p.ctx, nullptr, pnr);
        if (!presc)
            return;  // reported; the shown window stays as it is
        window->setFormField(kFirstForm, "txtXml", PrescriptionText(*presc));
        window->submitForm(kFirstForm);
        window.showMaximized();
        window->show();
        try {
            window->activate();
        } catch (const std::exception&) {
            // The window is up; not coming to the front is no failure.
        }
    });
    if (!failure)
        return;
    if (isConnectionError(failure->number()))
        p.ctx.message(kFendraConnectionMessage, Icon::Critical);
    else
        report(p.ctx, ReportForm::BracketedNumber, *failure);
}

void OpenWebLogin(Prescribing& p, const std::string& pnr) {
    reportHandOffFailure(p, attempt([&] {
        static constexpr const char* kLoginForm = "Login";
        HandOffWindow window(p.browser);
        window.openPage(p, kWebLoginPauseMs);
        window->setFormField(kLoginForm, "txtUsername", p.ctx.login.gUsername);
        window->setFormField(kLoginForm, "txtPassword", p.ctx.login.gPassword);
        window->setFormField(kLoginForm, "txtPath", p.ctx.inFolder());
        window->setFormField(kLoginForm, "txtVersion", kVersion);
        window->setFormField(kLoginForm, "txtPatientPnr", pnr);
        window->submitForm(kLoginForm);
        window.showMaximized();
        window->show();
        window->activate();
    }));
}

}  // namespace vistrel::records
