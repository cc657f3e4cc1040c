#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/browser.h"

namespace vistrel {

struct BrowserProgram {
    std::string path;             // the vistrel-browser executable
    int startTimeoutMs = 30000;   // until it reports that it runs
    int answerTimeoutMs = 15000;  // for the answer to every step
    std::string logPath;          // its standard error is appended here; empty: inherited
};

// Browser windows in vistrel-browser programs, one program per window,
// driven through a socket on their standard input and output. A program is
// started in a session of its own, so it lives on when Vistrel ends, and is
// reaped here when it ends first. A program that does not answer in time
// becomes kBrowserGone, never a hang.
class ProcessBrowser : public Browser {
public:
    explicit ProcessBrowser(BrowserProgram program);
    std::unique_ptr<BrowserWindow> create() override;

    // <program folder>/vistrel-browser
    static std::string pathIn(const std::string& programFolder);

    // The process ids of the programs started, for tests that end them.
    const std::vector<int>& started() const { return started_; }

private:
    BrowserProgram program_;
    std::vector<int> started_;
};

// Hex digits of the bytes, as the browser program reads its arguments.
std::string hexEncode(const std::string& bytes);
// The bytes again; raises 5 on a character that is not a hex digit.
std::string hexDecode(const std::string& hex);

}  // namespace vistrel
