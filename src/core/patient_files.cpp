#include "core/patient_files.h"

#include <mutex>

#include "core/errors.h"
#include "core/patient_edit.h"
#include "platform/files.h"

namespace vistrel::patient {

namespace {

// The one kept document, shared by every window and every data path.
struct Kept {
    std::mutex lock;
    LoadedPatientFile file;
};

Kept& kept() {
    static Kept k;
    return k;
}

}  // namespace

AppError MissingAsPatientFileMissing(const AppError& e) {
    if (e.number() == err::kFileNotFound)
        return patientFileMissing();
    return e;
}

PatientFiles::PatientFiles(const AppContext& ctx) : dataPath_(ctx.login.gDataPath), busy_(&ctx.busyCursor) {}

PatientFiles::PatientFiles(std::string dataPath) : dataPath_(std::move(dataPath)) {}

std::string PatientFiles::pathOf(const std::string& pnr) const {
    return PatientFilePath(dataPath_, pnr);
}

namespace {

// Runs `read`, with the file system's 53 turned as `missing` asks.
template <class Read>
auto readAs(IfMissing missing, Read&& read) {
    try {
        return read();
    } catch (const AppError& e) {
        if (missing == IfMissing::PatientFileMissing)
            throw MissingAsPatientFileMissing(e);
        throw;
    }
}

}  // namespace

std::string PatientFiles::find(const std::string& pnr, IfMissing missing) const {
    return readAs(missing, [&] { return files::getFile(pathOf(pnr)).path; });
}

SharedDocument PatientFiles::load(const std::string& pnr, IfMissing missing) const {
    const std::string path = find(pnr, missing);
    return readAs(missing, [&] {
        Kept& k = kept();
        std::lock_guard guard(k.lock);
        return k.file.load(path);
    });
}

xml::Document PatientFiles::loadOwn(const std::string& pnr, IfMissing missing) const {
    const std::string path = find(pnr, missing);
    return readAs(missing, [&] { return LoadPatientFile(path); });
}

void PatientFiles::change(const std::string& pnr, const std::function<void(xml::Document&)>& edit) const {
    const std::string path = find(pnr);
    Kept& k = kept();
    // The version kept is about to be replaced: the change edits it when the
    // file is still that version, and otherwise lets go of it before its
    // own load, so a long list is never held twice.
    std::optional<VersionedDocument> before;
    {
        std::lock_guard guard(k.lock);
        before = k.file.take(path);
    }
    SavedPatientFile saved = ChangePatientFile(path, edit, std::move(before), *busy_);
    std::lock_guard guard(k.lock);
    k.file.keep(path, saved.version, std::move(saved.doc));
}

void PatientFiles::changeOrCreate(const std::string& pnr,
                                  const std::function<void(xml::Document&)>& edit) const {
    ChangeOrCreatePatientFile(pathOf(pnr), edit);
}

void PatientFiles::forgetLoaded() {
    Kept& k = kept();
    std::lock_guard guard(k.lock);
    k.file.forget();
}

bool PatientFiles::keepsLoaded() {
    Kept& k = kept();
    std::lock_guard guard(k.lock);
    return k.file.holds();
}

}  // namespace vistrel::patient
