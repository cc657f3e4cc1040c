#pragma once

// The stand-in's web prescribing page: what it reads from a prescription
// document, the pages it answers with, and the national e-prescription
// message it writes into the program's incoming folder for a demo item.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fendra {

inline constexpr const char* kDefaultPrescribingPath = "/Public/Vistrel/InitXML.aspx";
// Where the result page's button posts.
inline constexpr const char* kDemoPrescribePath = "/Public/Vistrel/StandInPrescribe.aspx";

struct Medicine {
    std::string name, form, strength, dosage;
};

// What the stand-in takes from a prescription document. Never the password.
struct HandOff {
    std::string username;
    std::string inFolder;  // the document's Path
    std::string pnr;       // PatientData's Pnr, or the prescriber part's Pnr
    std::string familyName, firstGivenName, streetName, postalCode, city;
    std::vector<Medicine> current;
};

// Reads the document text posted in txtXml (UTF-8, as the page's form
// sends it). Nothing when it does not parse or has no PrescriberInfo;
// `reason` then says why.
std::optional<HandOff> readHandOff(std::string_view text, std::string* reason = nullptr);

std::string htmlEscape(std::string_view text);

// The page with the first form and its field txtXml, posting to `path`.
std::string prescribingPage(const std::string& path);
// The answer to a posted document: the patient, the current medicines and,
// when there is a patient number, a button posting `token` to prescribe the
// demo item.
std::string handOffPage(const HandOff& handOff, const std::string& token);
// A short page with a heading and a text.
std::string messagePage(const std::string& heading, const std::string& text);

// One national e-prescription message for the hand-off's patient with one
// demo item, by `prescriber`, with a set id and issue time of its own.
std::string demoMessage(const HandOff& handOff, const std::string& prescriber, const std::string& setId,
                        const std::string& issueTime);

// Writes the message into the hand-off's incoming folder, only when that is
// an existing folder named "in": under a name the program's scan does not
// take, then renamed to <setId>.xml once complete. Returns the final path;
// throws std::runtime_error with the reason otherwise.
std::string writeMessage(const HandOff& handOff, const std::string& setId, const std::string& message);

}  // namespace fendra
