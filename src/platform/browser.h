#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vistrel {

namespace err {
// A browser that could not be started.
constexpr std::int32_t kCannotStartBrowser = 429;
// A browser that ended or stopped answering while the program drove it
// (0x80010108, an object that has left its clients).
constexpr std::int32_t kBrowserGone = -2147417848;
}  // namespace err

// The form steps name a form; this one means the page's first form.
inline constexpr const char* kFirstForm = "";

// One browser window that the program drives, page by page. Every step
// raises an AppError on failure: 438 for a page without the form or field
// asked for, the unreachable-server number (-2146697211) for a page that
// could not be loaded, kBrowserGone for a browser that no longer answers.
// Destroying the handle releases the program's hold on the window: it stays
// open on its own unless close() was called.
class BrowserWindow {
public:
    virtual ~BrowserWindow() = default;
    virtual void navigate(const std::string& url) = 0;
    // 4 when the page has completely loaded.
    virtual int readyState() = 0;
    // The value of field `field` of the form named `form` (kFirstForm: the
    // page's first form).
    virtual void setFormField(const std::string& form, const std::string& field,
                              const std::string& value) = 0;
    virtual void submitForm(const std::string& form) = 0;
    virtual void showMaximized() = 0;
    virtual void show() = 0;
    virtual void activate() = 0;
    // Closes the window, by force when the browser no longer answers; used
    // where a hand-off must not leave it behind. Never raises.
    virtual void close() noexcept = 0;
};

// Creates browser windows: each one new, separate and not yet visible.
class Browser {
public:
    virtual ~Browser() = default;
    virtual std::unique_ptr<BrowserWindow> create() = 0;
};

}  // namespace vistrel
