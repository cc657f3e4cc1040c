#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/app_context.h"

namespace vistrel {

// What the heartbeat needs of the patient window: whether it shows, which
// patient it shows, and a reload from that patient's file.
class PatientWindowSeam {
public:
    virtual ~PatientWindowSeam() = default;
    virtual bool isVisible() = 0;
    virtual std::string shownPnr() = 0;  // the text of its txtPnr label
    virtual void ReadPatientFolder(const std::string& pnr) = 0;
};

// The main window's one-second tick: every tenth tick imports the incoming
// folder and, when something came in while the patient window was showing,
// reloads that window. The tick's handler is the import's error policy.
class Heartbeat {
public:
    // readFolder: the import, true when at least one message with a personal
    // identity number was taken in. patientWindow: the patient window, or
    // null while it does not exist (then it counts as not visible).
    Heartbeat(AppContext& ctx, std::function<bool()> readFolder,
              std::function<PatientWindowSeam*()> patientWindow = {});

    void Timer1_Timer();

    std::int16_t timerCount() const { return timerCount_; }
    // An import, or its error message, is on screen.
    bool busy() const { return busy_; }
    // The tick asked to end the program; no further import starts.
    bool stopped() const { return stopped_; }
    // While quiet (a hand-off waits for the prescribing page), ticks do nothing.
    void setQuiet(bool quiet) { quiet_ = quiet; }

private:
    void runImport();
    void report(const std::string& text, bool endProgram);

    AppContext& ctx_;
    std::function<bool()> readFolder_;
    std::function<PatientWindowSeam*()> patientWindow_;
    std::int16_t timerCount_ = 0;
    bool busy_ = false;
    bool stopped_ = false;
    bool quiet_ = false;
};

}  // namespace vistrel
