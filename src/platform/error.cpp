/*
 * Turns the platform's error numbers into Swedish descriptions and throws them as AppError. A
 * caller's detail is appended after the description. raisePlatform and raiseSystem differ only in
 * whether the error is marked as a fault of the machine.
 */
#include "platform/error.h"

namespace vistrel {

std::string platformDescription(std::int32_t number) {
    switch (number) {
    case err::kInvalidArgument: return "Ogiltigt proceduranrop eller argument";
    case err::kTypeMismatch: return "Typmatchningsfel";
    case err::kFileNotFound: return "Filen hittades inte";
    case err::kFileExists: return "Filen finns redan";
    case err::kPermissionDenied: return "Åtkomst nekad";
    case err::kPathFileAccess: return "Fel vid åtkomst av sökväg/fil";
    case err::kPathNotFound: return "Sökvägen hittades inte";
    case err::kObjectNotSet: return "Objektvariabeln eller With-blockvariabeln har inte angetts";
    case err::kNoSuchMember: return "Objektet stöder inte egenskapen eller metoden";
    case err::kInternalError: return "Internt fel";
    case err::kServerUnreachable: return "Servern kunde inte nås";
    // A number not listed above still gets a text that carries it, e.g. 1234 gives "Programfel
    // 1234".
    default: return "Programfel " + std::to_string(number);
    }
}

namespace {

std::string describe(std::int32_t number, const std::string& detail) {
    std::string text = platformDescription(number);
    // An empty detail leaves the standard text bare; 53 with "a.xml" reads "Filen hittades inte:
    // a.xml".
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

}  // namespace

void raisePlatform(std::int32_t number, const std::string& detail) {
    throw AppError(number, describe(number, detail));
}

void raiseSystem(std::int32_t number, const std::string& detail) {
    // The third argument sets systemFault, which tells handlers that the same work may succeed
    // later.
    throw AppError(number, describe(number, detail), true);
}

}  // namespace vistrel
