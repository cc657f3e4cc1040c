#include <gtest/gtest.h>

#include <functional>

#include "platform/error.h"

using namespace vistrel;

namespace {

AppError raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    return AppError(0, "");
}

}  // namespace

// The standard description, and the detail after a colon when one is
// given; only a failure of the machine says so.
TEST(PlatformError, RaisedWithTheStandardDescriptionAndTheDetail) {
    const struct {
        const char* name;
        std::function<void()> raise;
        std::string description;
        bool systemFault;
    } cases[] = {
        {"plain", [] { raisePlatform(err::kPathNotFound); }, "Sökvägen hittades inte", false},
        {"with detail", [] { raisePlatform(err::kFileNotFound, "/data/x.xml"); },
         "Filen hittades inte: /data/x.xml", false},
        {"machine", [] { raiseSystem(err::kPermissionDenied, "/data"); }, "Åtkomst nekad: /data", true},
        {"machine, plain", [] { raiseSystem(err::kPathFileAccess); }, "Fel vid åtkomst av sökväg/fil", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppError e = raised(c.raise);
        EXPECT_EQ(e.description(), c.description);
        EXPECT_STREQ(e.what(), c.description.c_str());
        EXPECT_EQ(e.systemFault(), c.systemFault);
    }
    EXPECT_EQ(raised([] { raisePlatform(err::kFileNotFound); }).number(), err::kFileNotFound);
}

// A number without a description of its own still reads as an error, in
// signed decimal as the reports print numbers.
TEST(PlatformError, AnUnknownNumberIsAProgramError) {
    EXPECT_EQ(platformDescription(9999), "Programfel 9999");
    EXPECT_EQ(platformDescription(-2147220991), "Programfel -2147220991");
    EXPECT_EQ(raised([] { raisePlatform(-2147220991, "x"); }).description(), "Programfel -2147220991: x");
}
