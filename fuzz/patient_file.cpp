// The patient-file load fed any file content: a file is read whole or
// refused, with errPatientFile when its text does not parse and with error
// 5 exactly when a byte cannot be unscrambled; it is never changed by the
// load; and what was read is saved so that it loads back with the same
// elements, and after that first round (which removes TABs and normalises
// line ends, as every load does) unchanged by every further save and load.
#include "core/errors.h"
#include "core/patient_file.h"
#include "fuzz_support.h"
#include "platform/error.h"

using namespace vistrel;
using fuzz::require;

namespace {

// The names of every element in document order.
std::string elementNames(const xml::Document& doc) {
    std::string out;
    for (pugi::xml_node n = doc.raw().first_child(); n;) {
        if (n.type() == pugi::node_element)
            out += std::string(n.name()) + "\n";
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling())
            n = n.parent();
        if (n)
            n = n.next_sibling();
    }
    return out;
}

xml::Document saveAndLoad(const xml::Document& doc, const std::string& path) {
    try {
        patient::SavePatientFile(doc, path);
        return patient::LoadPatientFile(path);
    } catch (const AppError& e) {
        fuzz::fail("what was read can be saved and read again", e.description());
    }
}

// Bytes that no scrambled character becomes.
bool cannotBeUnscrambled(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c == 0 || c == 1 || c == 2 || c == 4)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Scratch scratch;
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const std::string path = scratch.path() + "/p.xml";
    fuzz::writeBytes(path, bytes);

    xml::Document doc;
    try {
        doc = patient::LoadPatientFile(path);
    } catch (const AppError& e) {
        require(e.number() == errPatientFile || e.number() == err::kInvalidArgument,
                "a damaged patient file is refused with errPatientFile or 5", e.description());
        require((e.number() == err::kInvalidArgument) == cannotBeUnscrambled(bytes),
                "error 5 exactly when a byte cannot be unscrambled", e.description());
        require(fuzz::folderContent(scratch.path()).at("p.xml") == bytes, "a load never changes the file");
        return 0;
    }
    require(!cannotBeUnscrambled(bytes), "a file that cannot be unscrambled is not read");
    require(!doc.root().isNull(), "a patient file is read whole");
    require(fuzz::folderContent(scratch.path()).at("p.xml") == bytes, "a load never changes the file");

    const std::string saved = scratch.path() + "/q.xml";
    const xml::Document once = saveAndLoad(doc, saved);
    require(elementNames(once) == elementNames(doc), "a saved patient file keeps every element");
    const xml::Document twice = saveAndLoad(once, saved);
    require(twice.xml() == once.xml(), "a patient file saved again loads back the same",
            once.xml() + "\n" + twice.xml());
    return 0;
}
