#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace vistrel {

// A numbered error with a description, as every layer of the program raises
// and every handler reports. Numbers are signed 32-bit, so the program's own
// numbers (0x8004020x) print in signed decimal like the messages expect.
class AppError : public std::exception {
public:
    AppError(std::int32_t number, std::string description, bool systemFault = false)
        : number_(number), description_(std::move(description)), systemFault_(systemFault) {}

    std::int32_t number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    // The machine failed (the file system, memory), not the document being
    // read or written: the same work may succeed once the cause is mended.
    bool systemFault() const noexcept { return systemFault_; }

private:
    std::int32_t number_;
    std::string description_;
    bool systemFault_;
};

// Platform error numbers the program raises or tests.
namespace err {
constexpr std::int32_t kInvalidArgument = 5;
constexpr std::int32_t kTypeMismatch = 13;
constexpr std::int32_t kFileNotFound = 53;
constexpr std::int32_t kFileExists = 58;
constexpr std::int32_t kPermissionDenied = 70;
constexpr std::int32_t kPathFileAccess = 75;
constexpr std::int32_t kPathNotFound = 76;
constexpr std::int32_t kObjectNotSet = 91;
constexpr std::int32_t kNoSuchMember = 438;
// A failure that is not a numbered error (out of memory and the like) still
// gets a number, so the reports keep their form.
constexpr std::int32_t kInternalError = 51;
constexpr std::int32_t kServerUnreachable = -2146697211;  // 0x800C0005
}  // namespace err

// The platform's own description of one of the numbers above.
std::string platformDescription(std::int32_t number);

// Raises a platform error with its standard description, or with `detail`
// appended when it helps the reader (a path, a reason from the system).
[[noreturn]] void raisePlatform(std::int32_t number, const std::string& detail = {});
// The same for a failure of the machine (see AppError::systemFault).
[[noreturn]] void raiseSystem(std::int32_t number, const std::string& detail = {});

}  // namespace vistrel
