#pragma once

#include <memory>
#include <string>

namespace vistrel {

// One browser window that the program drives, page by page. Every step
// raises an AppError on failure; a page without the form or field asked
// for raises 438. Destroying the handle releases the program's hold on the
// window: it stays open on its own unless close() was called.
class BrowserWindow {
public:
    virtual ~BrowserWindow() = default;
    virtual void navigate(const std::string& url) = 0;
    // 4 when the page has completely loaded.
    virtual int readyState() = 0;
    // The value of field `name` of the page's first form.
    virtual void setFirstFormField(const std::string& name, const std::string& value) = 0;
    virtual void submitFirstForm() = 0;
    virtual void showMaximized() = 0;
    virtual void show() = 0;
    virtual void activate() = 0;
    // Closes the window; used where a hand-off must not leave it behind.
    virtual void close() = 0;
};

// Creates browser windows: each one new, separate and not yet visible.
class Browser {
public:
    virtual ~Browser() = default;
    virtual std::unique_ptr<BrowserWindow> create() = 0;
};

}  // namespace vistrel
