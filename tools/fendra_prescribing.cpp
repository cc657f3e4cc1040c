/*
 * Turns a posted prescription document into a HandOff, renders the HTML pages shown around it, and
 * builds and stores one e-prescription XML message for it. readHandOff parses the document with
 * pugixml into plain strings. handOffPage shows the result and, when there is a patient number, a
 * form posting a caller-supplied token back. demoMessage turns a HandOff into message text, and
 * writeMessage places that text in the HandOff's folder. Every variable text placed in a page
 * passes through htmlEscape; page() inserts its body as is, so its callers escape first.
 */
#include "fendra_prescribing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <pugixml.hpp>

namespace fendra {

namespace {

// A missing element yields an empty string rather than a failure, because pugixml's null node
// returns "" from text().get(); so every absent field of a HandOff ends up empty.
std::string textOf(pugi::xml_node parent, const char* name) {
    return parent.child(name).text().get();
}

const char* kStyle =
    "<style>body{font-family:Verdana,sans-serif;margin:2em}table{border-collapse:collapse}"
    "td,th{border:1px solid #aaa;padding:4px 8px;text-align:left}button{font:inherit;padding:4px 12px}</style>";

// Only the title is escaped here; the body goes in unchanged, so callers must escape any text they
// put into it.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) + "</title>" +
           kStyle + "</head><body>" + body + "</body></html>";
}

// Collects pugixml's output in memory so that a document can be returned as a string instead of
// being written to a stream.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Appends a path of nested elements and returns the last one.
pugi::xml_node path(pugi::xml_node parent, std::initializer_list<const char*> names) {
    // Each name becomes a child of the one before: path(m, {"A", "B"}) appends A to m and B to A,
    // and returns B. It always appends, so calling it twice with the same names makes two A
    // elements.
    for (const char* n : names)
        parent = parent.append_child(n);
    return parent;
}

void leaf(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).text().set(text.c_str());
}

void writeAll(int fd, const std::string& bytes) {
    // write may take fewer bytes than asked, so the loop advances by what it took until all bytes
    // are written; an interrupted call is retried, and any other failure or a zero count throws.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error(std::string("kunde inte skriva: ") + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::optional<HandOff> readHandOff(std::string_view text, std::string* reason) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    pugi::xml_node info = doc.child("Patient").child("PrescriberInfo");
    // On failure the reason is the parser's own description, or a fixed Swedish text when the XML
    // parsed but Patient/PrescriberInfo is absent; reason is written only when non-null.
    if (!parsed || !info) {
        if (reason)
            *reason = parsed ? "dokumentet saknar PrescriberInfo" : parsed.description();
        return std::nullopt;
    }
    HandOff h;
    h.username = textOf(info, "Username");
    h.inFolder = textOf(info, "Path");
    // The prescriber part's Pnr comes first; when a PatientData element exists, its Pnr replaces
    // it, even when that one is empty or absent.
    h.pnr = textOf(info, "Pnr");
    // Without PatientData all name and address fields stay empty, which handOffPage then shows as
    // a new patient.
    if (pugi::xml_node data = doc.child("Patient").child("PatientData")) {
        h.pnr = textOf(data, "Pnr");
        h.familyName = textOf(data, "FamilyName");
        h.firstGivenName = textOf(data, "FirstGivenName");
        h.streetName = textOf(data, "StreetName");
        h.postalCode = textOf(data, "PostalCode");
        h.city = textOf(data, "City");
    }
    // Each Product under MedicalList becomes one Medicine, in document order; missing child
    // elements give empty fields, and no MedicalList gives an empty list.
    for (pugi::xml_node p : doc.child("Patient").child("MedicalList").children("Product"))
        h.current.push_back({textOf(p, "ProductName"), textOf(p, "Form"), textOf(p, "Str"),
                             textOf(p, "UnstructuredDosageAdmin")});
    return h;
}

// Works byte by byte: no byte of a UTF-8 multibyte character equals one of these five ASCII
// characters, so such characters pass through unchanged. Example: a<b & "c" becomes a&lt;b &amp;
// &quot;c&quot;.
std::string htmlEscape(std::string_view text) {
    std::string out;
    // Reserves only the input size; each escaped character grows the result beyond it.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// The path is escaped because it lands inside a quoted attribute value; the txtXml textarea is
// hidden and empty, so this page carries no document itself.
std::string prescribingPage(const std::string& path) {
    return page("Fendra förskrivning",
                "<h1>Fendra förskrivning</h1><p>Förskrivningen öppnas&hellip;</p>"
                "<form method=\"post\" action=\"" +
                    htmlEscape(path) +
                    "\"><textarea name=\"txtXml\" hidden></textarea></form>");
}

std::string handOffPage(const HandOff& h, const std::string& token) {
    std::string body = "<h1>Fendra förskrivning</h1><p>Förskrivare: " + htmlEscape(h.username) + "</p>";
    // The space is added only when there is a given name: "A" and "B" give "A B", an empty given
    // name gives just "B", and both empty fall back to the placeholder below.
    const std::string name = h.firstGivenName + (h.firstGivenName.empty() ? "" : " ") + h.familyName;
    body += "<h2>Patient</h2><p>" + htmlEscape(name.empty() ? "(ny patient)" : name) + "<br>Personnummer: " +
            htmlEscape(h.pnr) + "</p><h2>Aktuella läkemedel</h2>";
    if (h.current.empty()) {
        body += "<p>Inga aktuella läkemedel.</p>";
    } else {
        body += "<table><tr><th>Läkemedel</th><th>Form</th><th>Styrka</th><th>Dosering</th></tr>";
        for (const Medicine& m : h.current)
            body += "<tr><td>" + htmlEscape(m.name) + "</td><td>" + htmlEscape(m.form) + "</td><td>" +
                    htmlEscape(m.strength) + "</td><td>" + htmlEscape(m.dosage) + "</td></tr>";
        body += "</table>";
    }
    // The button is left out without a patient number, matching the prescribe handler, which
    // refuses a hand-off whose pnr is empty.
    if (h.pnr.empty()) {
        body += "<p>Dokumentet namnger ingen patient; inget recept kan skickas.</p>";
    } else {
        // The token is the only link between this page and the stored HandOff; the prescribe
        // handler looks it up from this hidden field.
        body += "<form method=\"post\" action=\"" + htmlEscape(kDemoPrescribePath) +
                "\"><input type=\"hidden\" name=\"token\" value=\"" + htmlEscape(token) +
                "\"><p><button type=\"submit\" autofocus>Förskriv Alvedon 500 mg (demo)</button></p></form>";
    }
    return page("Fendra förskrivning", body);
}

std::string messagePage(const std::string& heading, const std::string& text) {
    return page(heading, "<h1>" + htmlEscape(heading) + "</h1><p>" + htmlEscape(text) + "</p>");
}

std::string demoMessage(const HandOff& h, const std::string& prescriber, const std::string& setId,
                        const std::string& issueTime) {
    // setId serves as both MessageId and PrescriptionSetId; only the patient fields, the
    // prescriber, the id and the time come from the caller, and the item is fixed.
    pugi::xml_document doc;
    // The declaration is appended first so that it is written before the root element.
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node message = path(doc, {"NewPrescriptionMessage", "PrescriptionMessage"});

    // Elements are written in the order they are appended, so moving any of these calls reorders
    // the message.
    pugi::xml_node id = path(message, {"GeneralPrescriptionMessageInformation", "IdOfMessageByOriginator"});
    leaf(id, "MessageId", setId);
    leaf(id, "IssueDateAndTimeOfMessage", issueTime);
    leaf(path(message, {"MessageSender", "HealthcareAgent", "HealthcareParty", "HealthcarePerson"}), "Name",
         prescriber);

    pugi::xml_node match = path(message, {"SubjectOfCare", "PatientMatchingInfo"});
    leaf(match.append_child("PatientId"), "IdValue", h.pnr);
    pugi::xml_node name = path(match, {"PersonNameDetails", "StructuredPersonName"});
    leaf(name, "FamilyName", h.familyName);
    leaf(name, "FirstGivenName", h.firstGivenName);
    // PostalCode is a sibling of StructuredAddress under Address, not inside it.
    pugi::xml_node address = match.append_child("Address");
    pugi::xml_node street = address.append_child("StructuredAddress");
    leaf(street, "StreetName", h.streetName);
    leaf(street, "City", h.city);
    leaf(address, "PostalCode", h.postalCode);

    pugi::xml_node set = message.append_child("PrescriptionSet");
    leaf(set, "PrescriptionSetId", setId);
    pugi::xml_node item = set.append_child("PrescriptionItemDetails");
    // The item id is always "1" since the set holds exactly one item.
    leaf(item, "PrescriptionItemId", "1");
    leaf(item, "RegNr", "8044");
    leaf(item, "Pnmn", "Alvedon");
    leaf(item, "Tknm", "GlaxoSmithKline");
    leaf(item, "Berf", "Filmdragerad tablett");
    leaf(item, "Strnum", "500");
    leaf(item, "Strenh", "mg");
    leaf(item, "Atccode", "N02BE01");
    leaf(item, "Forpstl", "20 st");
    leaf(path(item, {"PaymentDetails", "PaymentConditions"}), "CareCoverageType", "F");
    pugi::xml_node product = item.append_child("PrescribedMedicinalProduct");
    pugi::xml_node medicinal = product.append_child("MedicinalProduct");
    leaf(medicinal.append_child("ManufacturedProductId"), "ProductId", "014928");
    leaf(medicinal.append_child("Package"), "NumberOfPackages", "1");
    leaf(path(product, {"InstructionsForUse", "UnstructuredInstructionsForUse"}), "UnstructuredDosageAdmin",
         "1-2 tabletter vid behov, högst 8 per dygn");
    leaf(product.append_child("RepeatDispensingInstructions"), "DispensingRepeatNumber", "1");

    StringWriter w;
    // Indents with two spaces and emits UTF-8 bytes, matching the declaration written above.
    doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
    return w.out;
}

std::string writeMessage(const HandOff& h, const std::string& setId, const std::string& message) {
    namespace fs = std::filesystem;
    fs::path folder(h.inFolder);
    // A path with a trailing separator has no filename: "/data/in/" becomes "/data/in", so the
    // name check below sees "in".
    if (!folder.has_filename())
        folder = folder.parent_path();
    std::error_code ec;
    // is_directory with an error_code returns false instead of throwing, so an unreadable path
    // gets the same message as a missing one.
    if (h.inFolder.empty() || folder.filename() != "in" || !fs::is_directory(folder, ec))
        throw std::runtime_error("mappen " + h.inFolder + " finns inte eller heter inte in");

    // The program's scan takes names ending in "xml"; this one it leaves
    // alone until the rename makes it whole at once.
    const fs::path finished = folder / (setId + ".xml");
    const fs::path partial = folder / (setId + ".xml.part");
    // O_EXCL makes open fail when a .part file of this name already exists, so two writers never
    // share one file.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error(std::string("kunde inte skapa filen: ") + std::strerror(errno));
    try {
        writeAll(fd, message);
        // The data is flushed to disk before the rename, so the final name never points at content
        // still held in memory.
        if (::fsync(fd) != 0)
            throw std::runtime_error(std::string("kunde inte skriva: ") + std::strerror(errno));
    } catch (...) {
        ::close(fd);
        ::unlink(partial.c_str());
        // On any failure the descriptor is closed and the partial file removed before the error is
        // passed on.
        throw;
    }
    ::close(fd);
    // A rename within one folder replaces the name in one step, so a reader sees either no file or
    // the whole one; an existing file of that name is replaced.
    if (::rename(partial.c_str(), finished.c_str()) != 0) {
        // errno is saved first because unlink may change it.
        const int e = errno;
        ::unlink(partial.c_str());
        throw std::runtime_error(std::string("kunde inte byta namn: ") + std::strerror(e));
    }
    return finished.string();
}

}  // namespace fendra
