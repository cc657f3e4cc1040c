/*
 * Turns any exception that an event handler lets escape into one message box. asAppError gives it
 * a number, reportText and reportIcon pick the text and icon for a ReportForm, and report shows
 * them through the context. handled wraps a handler body in one of the plain forms.
 * patientWindowHandled does the same for the patient windows: reportPatientWindowError first maps
 * the file system's not-found onto errPatientFileMissing and picks the form by number, then an
 * optional follow-up runs after a file fault.
 */
#include "core/reports.h"

#include "core/errors.h"
#include "core/patient_files.h"

namespace vistrel {

std::string reportText(ReportForm form, const AppError& e, const std::string& fixedText) {
    // No mapping happens here, so error 53 in BracketedNumber reads "Fel uppstod: [53]
    // <description>".
    const std::string number = std::to_string(e.number());
    switch (form) {
    case ReportForm::Description: return e.description();
    case ReportForm::BracketedNumber: return "Fel uppstod: [" + number + "] " + e.description();
    case ReportForm::NumberDescription: return number + " " + e.description();
    case ReportForm::ErrorOccurred: return "Fel uppstod: " + e.description();
    case ReportForm::FixedText: return fixedText + e.description();
    case ReportForm::DescriptionNumber: return e.description() + " " + number;
    case ReportForm::Support: return supportReport(e.number(), e.description());
    }
    // Reached only for a value outside the enum; the description alone is the fallback.
    return e.description();
}

Icon reportIcon(ReportForm form) {
    // NumberDescription is the only form shown without an icon; every other form is critical.
    return form == ReportForm::NumberDescription ? Icon::None : Icon::Critical;
}

void report(AppContext& ctx, ReportForm form, const AppError& e, const std::string& fixedText) {
    ctx.message(reportText(form, e, fixedText), reportIcon(form));
}

AppError asAppError(const std::exception& e) {
    // An AppError keeps its own number and description; any other exception gets kInternalError
    // with what() as its description.
    if (const auto* app = dynamic_cast<const AppError*>(&e))
        return *app;
    return AppError(err::kInternalError, e.what());
}

bool handled(AppContext& ctx, ReportForm form, const std::function<void()>& body,
             const std::string& fixedText) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        report(ctx, form, asAppError(e), fixedText);
        return false;
    }
}

AppError reportPatientWindowError(AppContext& ctx, const std::exception& ex) {
    // The mapping comes before the test, so a file-system 53 counts as a missing patient file and
    // is shown by its description with the critical icon.
    const AppError e = patient::MissingAsPatientFileMissing(asAppError(ex));
    const bool fileFault = e.number() == errPatientFile || e.number() == errPatientFileMissing;
    report(ctx, fileFault ? ReportForm::Description : ReportForm::NumberDescription, e);
    return e;
}

bool patientWindowHandled(AppContext& ctx, const std::function<void()>& body,
                          const FileFaultFollowUp& followUp) {
    try {
        body();
        return true;
    } catch (const std::exception& ex) {
        const std::int32_t number = reportPatientWindowError(ctx, ex).number();
        // A missing file always triggers the follow-up; a damaged one (errPatientFile) triggers it
        // only when after is MissingOrDamaged, the default. For example, with after = Missing a
        // damaged file is reported but then does not run.
        const bool follows = number == errPatientFileMissing ||
                             (number == errPatientFile && followUp.after == FileFault::MissingOrDamaged);
        if (follows && followUp.then)
            followUp.then();
        return false;
    }
}

}  // namespace vistrel
