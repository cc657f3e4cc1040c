#pragma once

// A browser that records every step of every window in one log, and a pause
// that does not sleep; for the logic of the hand-offs to the prescribing
// page and for the windows that start them.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser.h"
#include "platform/error.h"
#include "platform/pause.h"

namespace vistrel::test {

class FakeBrowser : public Browser {
public:
    // Log entries: "create", "navigate <url>", "ready", "setfield <form> <field>",
    // "submit <form>", "maximize", "show", "activate", "close", "release".
    std::vector<std::string> log;
    // The values set, by "<form>/<field>" ("" is the first form).
    std::map<std::string, std::string> fields;
    // readyState() answers 1 this many times, then 4.
    int loadingReads = 0;
    // readyState() never answers 4.
    bool neverLoads = false;
    // The step (a log entry's first word) that raises, and what it raises.
    std::string failAt;
    AppError failure{0, ""};

    std::unique_ptr<BrowserWindow> create() override {
        step("create");
        return std::make_unique<Window>(*this);
    }

private:
    void step(const std::string& entry) {
        log.push_back(entry);
        if (!failAt.empty() && entry.substr(0, entry.find(' ')) == failAt)
            throw failure;
    }

    class Window : public BrowserWindow {
    public:
        explicit Window(FakeBrowser& b) : b_(b) {}
        ~Window() override { b_.log.push_back("release"); }
        void navigate(const std::string& url) override { b_.step("navigate " + url); }
        int readyState() override {
            b_.step("ready");
            if (b_.neverLoads || reads_++ < b_.loadingReads)
                return 1;
            return 4;
        }
        void setFormField(const std::string& form, const std::string& field, const std::string& value) override {
            b_.step("setfield " + form + " " + field);
            b_.fields[form + "/" + field] = value;
        }
        void submitForm(const std::string& form) override { b_.step("submit " + form); }
        void showMaximized() override { b_.step("maximize"); }
        void show() override { b_.step("show"); }
        void activate() override { b_.step("activate"); }
        void close() noexcept override { b_.log.push_back("close"); }

    private:
        FakeBrowser& b_;
        int reads_ = 0;
    };
};

class CountingPause : public Pause {
public:
    void pause(int milliseconds) override {
        ++count;
        total += milliseconds;
        last = milliseconds;
    }
    int count = 0;
    long total = 0;
    int last = 0;
};

}  // namespace vistrel::test
