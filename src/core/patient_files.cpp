#include "core/patient_files.h"

#include "core/errors.h"
#include "core/patient_edit.h"
#include "platform/files.h"

namespace vistrel::patient {

AppError MissingAsPatientFileMissing(const AppError& e) {
    if (e.number() == err::kFileNotFound)
        return patientFileMissing();
    return e;
}

PatientFiles::PatientFiles(AppContext& ctx)
    : dataPath_(ctx.login.gDataPath), keeper_(&ctx.patientFiles), busy_(&ctx.busyCursor) {}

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
    return readAs(missing, [&] { return keeper_->load(path); });
}

xml::Document PatientFiles::loadOwn(const std::string& pnr, IfMissing missing) const {
    const std::string path = find(pnr, missing);
    return readAs(missing, [&] { return LoadPatientFile(path); });
}

void PatientFiles::change(const std::string& pnr, const std::function<void(xml::Document&)>& edit) const {
    const std::string path = find(pnr);
    // The version kept is about to be replaced: the change edits it when the
    // file is still that version, and otherwise lets go of it before its
    // own load, so a long list is never held twice.
    std::optional<VersionedDocument> before = keeper_->take(path);
    SavedPatientFile saved =
        ChangePatientFile(path, edit, std::move(before), {.ms = keeper_->waitMs(), .busy = *busy_});
    keeper_->keep(path, saved.version, std::move(saved.doc));
}

void PatientFiles::changeOrCreate(const std::string& pnr,
                                  const std::function<void(xml::Document&)>& edit) const {
    ChangeOrCreatePatientFile(pathOf(pnr), edit);
}

}  // namespace vistrel::patient
