#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/app_context.h"
#include "platform/error.h"

namespace vistrel {

// The forms in which a handler shows an error it does not test by number.
enum class ReportForm {
    Description,         // the description alone, critical
    BracketedNumber,     // "Fel uppstod: [<number>] <description>", critical
    NumberDescription,   // "<number> <description>", no icon
    ErrorOccurred,       // "Fel uppstod: <description>", critical
    FixedText,           // a fixed text followed by the description, critical
    DescriptionNumber,   // "<description> <number>", critical (start-up settings check)
    Support,             // "Kontakta support och ange följande fel: <number> <description>", critical
};

// The text and icon of a report; `fixedText` is used by FixedText only.
std::string reportText(ReportForm form, const AppError& e, const std::string& fixedText = {});
Icon reportIcon(ReportForm form);

// Shows the report in a message box titled "Vistrel".
void report(AppContext& ctx, ReportForm form, const AppError& e,
            const std::string& fixedText = {});

// Anything a handler catches, as a numbered error: a failure without a
// number (out of memory and the like) gets the internal-error number.
AppError asAppError(const std::exception& e);

// Runs an event handler's body; an error that escapes it is reported in
// the given form. Returns false when an error was reported.
bool handled(AppContext& ctx, ReportForm form, const std::function<void()>& body,
             const std::string& fixedText = {});

// The patient windows' handlers: a damaged or missing patient file (the
// file system's file-not-found taken as errPatientFileMissing) by its
// description with the critical icon, any other error as number and
// description without icon. Returns the error as reported.
AppError reportPatientWindowError(AppContext& ctx, const std::exception& e);

// What a patient window's handler does once it has reported a file fault:
// `then` runs after a missing file, and after a damaged one too when
// `after` says so.
enum class FileFault { Missing, MissingOrDamaged };
struct FileFaultFollowUp {
    FileFault after = FileFault::MissingOrDamaged;
    std::function<void()> then;
};
bool patientWindowHandled(AppContext& ctx, const std::function<void()>& body,
                          const FileFaultFollowUp& followUp = {});

}  // namespace vistrel
