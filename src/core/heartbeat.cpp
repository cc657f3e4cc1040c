#include "core/heartbeat.h"

#include <exception>

#include "core/errors.h"
#include "platform/error.h"

namespace vistrel {

Heartbeat::Heartbeat(AppContext& ctx, std::function<bool()> readFolder,
                     std::function<PatientWindowSeam*()> patientWindow)
    : ctx_(ctx), readFolder_(std::move(readFolder)), patientWindow_(std::move(patientWindow)) {}

void Heartbeat::Timer1_Timer() {
    // A message box runs its own event loop, so ticks keep coming while an
    // import or its error message is on screen; they are dropped until it is
    // done, so one import never starts inside another.
    if (busy_ || stopped_ || quiet_)
        return;
    ++timerCount_;
    if (timerCount_ % 10 != 0)
        return;
    timerCount_ = 0;

    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(busy_);
    try {
        runImport();
    } catch (const AppError& e) {
        if (e.number() == errVnrCheck)
            report(e.description() + " ", false);
        else if (e.number() == err::kServerUnreachable)
            report(kNoConnectionMessage, false);
        else
            report(e.description(), true);
    } catch (const std::exception& e) {
        report(e.what(), true);
    } catch (...) {
        report("Okänt fel.", true);
    }
}

void Heartbeat::runImport() {
    PatientWindowSeam* window = patientWindow_ ? patientWindow_() : nullptr;
    const bool visible = window && window->isVisible();
    const bool imported = readFolder_ ? readFolder_() : false;
    if (visible && imported)
        window->ReadPatientFolder(window->shownPnr());
}

void Heartbeat::report(const std::string& text, bool endProgram) {
    ctx_.message(text, Icon::Critical);
    if (endProgram) {
        stopped_ = true;
        ctx_.programEnd.end();
    }
}

}  // namespace vistrel
