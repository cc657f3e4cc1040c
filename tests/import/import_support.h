#pragma once

// Shared by the import tests: fixture messages, a program folder with in/
// and data/, and small readers of patient files.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/module1.h"
#include "core/patient_file.h"
#include "import/read_folder.h"
#include "patient_xml.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "test_app.h"

namespace vistrel::test {

// The patient of the fixture messages.
inline const std::string kPnr = "19121212-1212";
// What a set-aside name begins with at the test program's fixed clock,
// 2024-03-05 14:05:33.
inline const std::string kStamp = "2024-03-05_140533_";

inline std::string fixturePath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "fixtures" / name).string();
}

inline std::string fixture(const std::string& name) {
    std::string bytes = readFile(fixturePath(name));
    EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
    return bytes;
}

// Finds the n-th (0-based) element <name>...</name> or <name/>; returns the
// start and the end (one past) of the whole element.
inline std::pair<std::size_t, std::size_t> elementAt(const std::string& text, const std::string& name,
                                                     int nth = 0) {
    std::size_t from = 0;
    for (;;) {
        std::size_t open = text.find("<" + name + ">", from);
        std::size_t empty = text.find("<" + name + "/>", from);
        if (open == std::string::npos && empty == std::string::npos)
            ADD_FAILURE() << "no element " << name;
        std::size_t start, end;
        if (empty < open) {
            start = empty;
            end = empty + name.size() + 3;
        } else {
            start = open;
            end = text.find("</" + name + ">", open) + name.size() + 3;
        }
        if (nth-- == 0)
            return {start, end};
        from = end;
    }
}

// The message without its n-th element `name`.
inline std::string without(std::string text, const std::string& name, int nth = 0) {
    auto [start, end] = elementAt(text, name, nth);
    text.erase(start, end - start);
    return text;
}

// The message with the text of its n-th element `name` replaced.
inline std::string withText(std::string text, const std::string& name, const std::string& value, int nth = 0) {
    auto [start, end] = elementAt(text, name, nth);
    text.replace(start, end - start, "<" + name + ">" + value + "</" + name + ">");
    return text;
}

// A program folder with in/ and data/, logged in with data/ as data path,
// and what its scans remember from one to the next.
struct ImportApp : TestApp {
    import::FailingMessages failing;

    ImportApp() {
        files::createFolder(ctx.programFolder + "/in");
        files::createFolder(ctx.programFolder + "/data");
        ctx.login.gDataPath = ctx.defaultDataPath();
    }
    std::string in(const std::string& name) const { return ctx.inFolder() + name; }
    std::string data(const std::string& name) const { return ctx.login.gDataPath + name; }
    std::string error(const std::string& name) const { return ctx.errorFolder() + name; }

    std::string putMessage(const std::string& name, const std::string& bytes) {
        writeFile(in(name), bytes);
        return in(name);
    }
    bool scan() { return import::ReadFolder(ctx, failing); }
    // A scan 30 s before the clock's time, which stays as it was: a message
    // that fails in it and stays unchanged has failed long enough, at the
    // clock's time, to be set aside.
    bool scanEarlier() {
        clock.advance(-30);
        const bool imported = scan();
        clock.advance(30);
        return imported;
    }
    xml::Document patient(const std::string& pnr) const {
        return patient::LoadPatientFile(patient::PatientFilePath(ctx.login.gDataPath, pnr));
    }
    std::vector<std::string> dataFiles() const {
        std::vector<std::string> out;
        for (const auto& f : files::listFiles(ctx.login.gDataPath))
            out.push_back(f.name);
        return out;
    }
};

inline std::vector<std::string> childNames(const xml::Node& node) {
    std::vector<std::string> out;
    for (const xml::Node& c : node.children())
        out.push_back(c.name());
    return out;
}

inline std::string field(const xml::Node& product, const char* name) {
    return product.selectSingle(name).text();
}

// The IDs of every entry, in document order (newest first).
inline std::vector<std::string> productIds(const xml::Document& doc) {
    std::vector<std::string> out;
    for (const xml::Node& p : doc.selectAll("//Product"))
        out.push_back(field(p, "ID"));
    return out;
}

}  // namespace vistrel::test
