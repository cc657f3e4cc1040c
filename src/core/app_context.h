#pragma once

#include <string>

#include "core/patient_file_keeper.h"
#include "platform/busy_cursor.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/message_box.h"

namespace vistrel {

// The program version, as sent to the service and shown in the About box.
inline constexpr const char* kVersion = "1.0.2";
inline constexpr const char* kAppTitle = "Vistrel";

// Who is logged in and where things are; held once for the run, empty at
// start, overwritten by every login attempt and never cleared.
struct LoginState {
    std::string gDataPath;
    std::string gUsername;
    std::string gPassword;
    std::string gSignature;
    std::string gServer;
    std::string gLoginUrl;
    std::string gInitXmlUrl;
};

// What the program's code receives from whoever starts it: the program
// folder and the services a test replaces (clock, message boxes, the end of
// the program, HTTP, the busy cursor), and what it keeps of its patient
// files. The shipped program builds one from the executable's folder; tests
// build one on a temporary folder with fakes.
struct AppContext {
    std::string programFolder;  // without a trailing separator
    Clock& clock;
    MessageBoxes& messageBoxes;
    ProgramEnd& programEnd;
    HttpClient& http;
    LoginState login;
    // Shown while a window's change waits for another program.
    BusyCursor& busyCursor = noBusyCursor();
    // The document the windows share and the wait of a window's change;
    // every context has its own.
    patient::PatientFileKeeper patientFiles{};

    std::string systemFolder() const;   // <program folder>/System
    std::string settingsPath() const;   // <program folder>/System/Settings.xml
    std::string inFolder() const;       // <program folder>/in/
    std::string errorFolder() const;    // <program folder>/Error/
    std::string defaultDataPath() const;  // <program folder>/data/

    // A message box with the program's title.
    Answer message(const std::string& text, Icon icon, Buttons buttons = Buttons::Ok) {
        return messageBoxes.show(text, kAppTitle, icon, buttons);
    }
};

}  // namespace vistrel
