#pragma once

#include <functional>
#include <string>

#include "core/app_context.h"
#include "core/patient_file.h"
#include "platform/error.h"
#include "platform/xml.h"

namespace vistrel::patient {

// What a patient file that is not there raises.
enum class IfMissing {
    FileNotFound,        // the file system's error, 53
    PatientFileMissing,  // errPatientFileMissing, as the patient windows' loads give it
};

// The file system's file-not-found (53) as errPatientFileMissing; every
// other error as it is.
AppError MissingAsPatientFileMissing(const AppError& e);

// The patient files of the data folder, by patient number: the one way the
// windows, the records and the import find, read and change them.
class PatientFiles {
public:
    // The data path of the login and the context's kept document; a change
    // waits for another program as long as the context says, with the
    // program's busy cursor shown.
    explicit PatientFiles(AppContext& ctx);

    // <data path><pnr>.xml, whether or not there is such a file.
    std::string pathOf(const std::string& pnr) const;
    // The file as the file system reports it; `missing` when there is none.
    std::string find(const std::string& pnr, IfMissing missing = IfMissing::FileNotFound) const;
    // The patient's document, parsed once per version of the file whichever
    // window asks: the context keeps one document for all of them. Raises as find,
    // then as LoadPatientFile.
    SharedDocument load(const std::string& pnr, IfMissing missing = IfMissing::FileNotFound) const;
    // A document of the caller's own, parsed anew; raises as load.
    xml::Document loadOwn(const std::string& pnr, IfMissing missing = IfMissing::FileNotFound) const;
    // The change path on the found file (ChangePatientFile; 53 when there is
    // none). The document saved is what the next load gives, without a
    // parse, while the file stays that version.
    void change(const std::string& pnr, const std::function<void(xml::Document&)>& edit) const;
    // The same for a file that may not exist yet, without waiting for
    // another program (the import's form).
    void changeOrCreate(const std::string& pnr, const std::function<void(xml::Document&)>& edit) const;

private:
    std::string dataPath_;
    PatientFileKeeper* keeper_;
    BusyCursor* busy_;
};

}  // namespace vistrel::patient
