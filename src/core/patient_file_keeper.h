#pragma once

#include <optional>
#include <string>

#include "core/patient_file.h"

namespace vistrel::patient {

// How long a window's change waits for another program's change of the same
// file (milliseconds) before it gives up with errPatientFileInUse.
inline constexpr int kPatientFileWaitMs = 5000;

// What a program keeps of its patient files while it runs, each program
// context its own: the document last loaded, one for every window that shows
// the patient (a LoadedPatientFile), and how long a window's change waits for
// another program. PatientFiles reads and changes through it; the window hub
// has it let go once no window shows the patient. Used on the thread of the
// context that holds it.
class PatientFileKeeper {
public:
    PatientFileKeeper() = default;
    // A copy of a context would keep a second document of its own.
    PatientFileKeeper(const PatientFileKeeper&) = delete;
    PatientFileKeeper& operator=(const PatientFileKeeper&) = delete;

    // As LoadedPatientFile's.
    SharedDocument load(const std::string& path);
    std::optional<VersionedDocument> take(const std::string& path);
    void keep(const std::string& path, const SavedVersion& saved, xml::Document doc);

    // Lets go of the kept document.
    void letGo();
    // Whether a document is kept (a long list takes hundreds of megabytes).
    bool keeps() const;

    int waitMs() const { return waitMs_; }
    void setWaitMs(int ms) { waitMs_ = ms; }

private:
    LoadedPatientFile file_;
    int waitMs_ = kPatientFileWaitMs;
};

}  // namespace vistrel::patient
