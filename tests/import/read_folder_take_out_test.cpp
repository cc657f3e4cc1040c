// What a sending system, or a hostile one, may put in the incoming folder
// or under a message's name while the scan takes messages out of it: long
// names, special files, and steps of the take-out that fail.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/errors.h"
#include "import/read_folder.h"
#include "import_support.h"
#include "platform/files.h"
#include "platform/text.h"

using namespace vistrel;
using namespace vistrel::test;
using import::ReadFolder;

namespace {


bool isText(const std::string& name) {
    for (std::size_t at = 0; at < name.size();)
        if (nextCodePoint(name, at) == 0xFFFFFFFFu)
            return false;
    return true;
}

// A name of `bytes` bytes ending in ".xml", of ASCII letters or of Swedish
// ones (two bytes each in UTF-8).
std::string nameOf(std::size_t bytes, bool swedish) {
    std::string stem;
    const std::size_t length = bytes - 4;
    if (swedish) {
        if (length % 2 != 0)
            stem = "m";
        while (stem.size() < length)
            stem += "ö";
    } else {
        stem.assign(length, 'm');
    }
    return stem + ".xml";
}

AppError scanError(ImportApp& app, const import::ScanMoments& moments = {}) {
    try {
        ReadFolder(app.ctx, app.failing, moments);
    } catch (const AppError& e) {
        return e;
    }
    ADD_FAILURE() << "the scan did not fail";
    return AppError(0, "");
}

// Runs `scan` in a child process that may neither hang nor take more than
// a gigabyte: its exit status, or the signal that ended it.
int inChild(const std::function<int()>& scan) {
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit memory{1L << 30, 1L << 30};
        ::setrlimit(RLIMIT_AS, &memory);
        ::alarm(20);
        int code = 99;
        try {
            code = scan();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int openFiles() {
    int n = 0;
    for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Makes the next open fail, as with a process out of file handles, until
// the object ends.
class NoMoreOpenFiles {
public:
    NoMoreOpenFiles() {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        rlimit lim = old_;
        lim.rlim_cur = 0;
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
    ~NoMoreOpenFiles() { ::setrlimit(RLIMIT_NOFILE, &old_); }

private:
    rlimit old_{};
};

// Replaces what stands under `path` with a FIFO or a link to a device.
void putSpecial(const std::string& path, bool fifo) {
    const std::string aside = path + ".special";
    if (fifo)
        ASSERT_EQ(::mkfifo(aside.c_str(), 0644), 0);
    else
        std::filesystem::create_symlink("/dev/zero", aside);
    std::filesystem::rename(aside, path);
}

}  // namespace

// Every name the import makes fits the file system: the name it claims a
// message under, and the set-aside name, which is 18 bytes longer than the
// message's own. A long name is cut before its ending, never inside a
// character; a message with a number is imported, one without is set aside,
// a broken one is set aside with its report, each once, and a later scan
// (after a new start, say) reports nothing again.
TEST(ReadFolder, MessagesUnderLongNamesAreImportedOrSetAsideOnce) {
    enum Kind { WithNumber, WithoutNumber, Broken };
    for (const std::size_t bytes : {3u, 5u, 200u, 237u, 238u, 245u, 255u}) {
        for (const bool swedish : {false, true}) {
            for (const Kind kind : {WithNumber, WithoutNumber, Broken}) {
                const std::string name = bytes == 3 ? "xml" : nameOf(bytes, swedish);
                SCOPED_TRACE(std::to_string(bytes) + (swedish ? " Swedish " : " ") + std::to_string(kind));
                ImportApp app;
                const std::string message = kind == WithNumber      ? fixture("three_items.xml")
                                            : kind == WithoutNumber ? fixture("no_number.xml")
                                                                    : fixture("broken_truncated.xml");
                app.putMessage(name, message);
                if (kind == WithNumber) {
                    EXPECT_TRUE(app.scan());
                    EXPECT_EQ(productIds(app.patient(kPnr)).size(), 3u);
                } else if (kind == WithoutNumber) {
                    EXPECT_FALSE(app.scan());
                } else {
                    EXPECT_FALSE(app.scanEarlier());
                    const AppError e = scanError(app);
                    EXPECT_EQ(e.number(), errPrescriptionFile);
                    EXPECT_NE(e.description().find("\r\nReceptfilen har flyttats till: " + app.ctx.errorFolder()),
                              std::string::npos)
                        << e.description();
                }
                EXPECT_TRUE(namesIn(app.ctx.inFolder()).empty());
                const std::vector<std::string> setAside = namesIn(app.ctx.errorFolder());
                if (kind == WithNumber) {
                    EXPECT_TRUE(setAside.empty());
                } else {
                    ASSERT_EQ(setAside.size(), 1u);
                    const std::string& aside = setAside[0];
                    EXPECT_EQ(aside, import::SetAsideName(app.ctx, name).substr(app.ctx.errorFolder().size()));
                    EXPECT_LE(aside.size(), 255u);
                    EXPECT_TRUE(isText(aside));
                    EXPECT_TRUE(aside.starts_with(kStamp));
                    // What is kept of the name: the beginning of its stem, and
                    // its ending.
                    const std::size_t ending = name == "xml" ? 3 : 4;
                    const std::string stem = name.substr(0, name.size() - ending);
                    const std::string kept = aside.substr(kStamp.size(), aside.size() - kStamp.size() - ending);
                    EXPECT_TRUE(stem.starts_with(kept));
                    EXPECT_TRUE(aside.ends_with(name.substr(stem.size())));
                    EXPECT_EQ(readFile(app.error(aside)), message);
                    if (bytes + kStamp.size() <= 255) {
                        EXPECT_EQ(aside, kStamp + name);
                    }
                }
                EXPECT_EQ(errorOf([&] { EXPECT_FALSE(app.scan()); }), 0);
                EXPECT_EQ(namesIn(app.ctx.errorFolder()), setAside);
            }
        }
    }
}

// Two long names that differ only where they are cut are both set aside:
// the second beside the first.
TEST(ReadFolder, LongNamesCutAlikeAreBothSetAside) {
    ImportApp app;
    const std::string stem(245, 'm');
    app.putMessage(stem + "a.xml", fixture("no_number.xml"));
    app.putMessage(stem + "b.xml", fixture("no_number.xml"));
    EXPECT_EQ(errorOf([&] { app.scan(); }), 0);
    EXPECT_TRUE(namesIn(app.ctx.inFolder()).empty());
    const std::string first = kStamp + std::string(255 - kStamp.size() - 4, 'm') + ".xml";
    const std::string second = kStamp + std::string(255 - kStamp.size() - 6, 'm') + "_2.xml";
    EXPECT_EQ(namesIn(app.ctx.errorFolder()), (std::vector<std::string>{second, first}));
}

// A FIFO or a link to a device put under a listed message's name is no
// message: the scan neither waits for a writer nor reads without end, and
// goes on with the next message. Put there between the listing and the
// open, it stays where it is; put over the message after its merge, the
// take-out finds it under the name it claimed and gives it back.
TEST(ReadFolder, AFifoOrADeviceUnderAMessagesNameIsPassedOver) {
    for (const bool fifo : {true, false}) {
        for (const bool afterTheMerge : {false, true}) {
            SCOPED_TRACE(std::string(fifo ? "FIFO" : "device") +
                         (afterTheMerge ? " after the merge" : " before the open"));
            ImportApp app;
            for (const char* pnr : {"111", "222", "333"})
                app.putMessage(std::string(pnr) + ".xml", withText(fixture("three_items.xml"), "IdValue", pnr));
            const std::vector<files::FileEntry> listed = files::listFiles(app.ctx.inFolder());
            const std::string swapped = listed[1].path;
            import::ScanMoments moments;
            moments.merged = [&](const std::string& path) {
                if (path == (afterTheMerge ? listed[1].path : listed[0].path))
                    putSpecial(swapped, fifo);
            };
            EXPECT_EQ(inChild([&] { return ReadFolder(app.ctx, app.failing, moments) ? 0 : 1; }), 0);
            EXPECT_EQ(namesIn(app.ctx.inFolder()), std::vector<std::string>{listed[1].name});
            EXPECT_FALSE(files::fileExists(swapped));
            for (const files::FileEntry& file : listed) {
                const bool imported = file.path != swapped || afterTheMerge;
                EXPECT_EQ(files::fileExists(app.data(file.name)), imported) << file.name;
            }
            EXPECT_EQ(inChild([&] { return ReadFolder(app.ctx, app.failing) ? 1 : 0; }), 0);
        }
    }
}

// Every step of the take-out that fails after the claim gives the message
// back under its own name, and the report names the message, never the
// name it was claimed under. Once the cause is gone, the next scan takes it
// out, adding nothing twice.
TEST(ReadFolder, AFailedStepOfTheTakeOutGivesTheMessageBackAndNamesIt) {
    struct Case {
        const char* what;
        std::string message;
        std::function<void(ImportApp&, import::ScanMoments&, std::unique_ptr<NoMoreOpenFiles>&)> arrange;
        std::int32_t error;
        const char* says;  // besides the message's path
    };
    const auto errorFolderAFile = [](ImportApp& app, import::ScanMoments& moments,
                                     std::unique_ptr<NoMoreOpenFiles>&) {
        moments.confirmed = [&app](const std::string&) {
            std::filesystem::remove(app.ctx.errorFolder());
            writeFile(app.ctx.errorFolder().substr(0, app.ctx.errorFolder().size() - 1), "");
        };
    };
    const Case cases[] = {
        {"a read-only message", fixture("three_items.xml"),
         [](ImportApp& app, import::ScanMoments&, std::unique_ptr<NoMoreOpenFiles>&) {
             ::chmod(app.in("m.xml").c_str(), 0444);
         },
         err::kPermissionDenied, "Åtkomst nekad"},
        {"the claimed file cannot be read back", fixture("three_items.xml"),
         [](ImportApp&, import::ScanMoments& moments, std::unique_ptr<NoMoreOpenFiles>& limit) {
             moments.claimed = [&limit](const std::string&) { limit = std::make_unique<NoMoreOpenFiles>(); };
         },
         err::kPathFileAccess, "Fel vid åtkomst"},
        {"no Error folder for one without a number", fixture("no_number.xml"), errorFolderAFile, err::kFileExists,
         "kunde inte flyttas"},
        {"no Error folder for a broken one", fixture("broken_truncated.xml"), errorFolderAFile, errPrescriptionFile,
         "kunde inte flyttas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportApp app;
        const std::string path = app.putMessage("m.xml", c.message);
        if (c.error == errPrescriptionFile) {
            EXPECT_FALSE(app.scanEarlier());
        }
        import::ScanMoments moments;
        std::unique_ptr<NoMoreOpenFiles> limit;
        c.arrange(app, moments, limit);
        const AppError e = scanError(app, moments);
        limit.reset();
        EXPECT_EQ(e.number(), c.error);
        EXPECT_NE(e.description().find(path), std::string::npos) << e.description();
        EXPECT_NE(e.description().find(c.says), std::string::npos) << e.description();
        EXPECT_EQ(e.description().find(".~"), std::string::npos) << e.description();
        EXPECT_EQ(namesIn(app.ctx.inFolder()), std::vector<std::string>{"m.xml"});
        EXPECT_EQ(readFile(path), c.message);

        ::chmod(path.c_str(), 0644);
        std::filesystem::remove(app.ctx.errorFolder().substr(0, app.ctx.errorFolder().size() - 1));
        if (c.error == errPrescriptionFile) {
            // Given back, it waits again before it is set aside.
            EXPECT_EQ(errorOf([&] { app.scanEarlier(); }), 0);
            EXPECT_EQ(errorOf([&] { app.scan(); }), errPrescriptionFile);
        } else {
            EXPECT_EQ(errorOf([&] { app.scan(); }), 0);
        }
        EXPECT_TRUE(namesIn(app.ctx.inFolder()).empty());
        if (c.message == fixture("three_items.xml")) {
            EXPECT_EQ(productIds(app.patient(kPnr)).size(), 3u);
        } else {
            EXPECT_EQ(namesIn(app.ctx.errorFolder()).size(), 1u);
        }
    }
}

// When even the give-back fails, the message stays under the name it was
// claimed under, which the next scan takes in: the report says where it is,
// after the error of the step that failed.
TEST(ReadFolder, AMessageThatCannotBeGivenBackIsNamedWhereItStays) {
    ImportApp app;
    const std::string path = app.putMessage("m.xml", fixture("three_items.xml"));
    import::ScanMoments moments;
    std::unique_ptr<NoMoreOpenFiles> limit;
    std::string claimed;
    moments.claimed = [&](const std::string& name) {
        claimed = name;
        writeFile(path, "a new message");
        for (int n = 2; n <= 1000; ++n)
            writeFile(app.in("m_" + std::to_string(n) + ".xml"), "taken");
        limit = std::make_unique<NoMoreOpenFiles>();
    };
    const AppError e = scanError(app, moments);
    limit.reset();
    EXPECT_EQ(e.number(), err::kPathFileAccess);
    EXPECT_TRUE(e.description().starts_with("Fel vid åtkomst av sökväg/fil: " + path)) << e.description();
    EXPECT_TRUE(e.description().ends_with("\r\nReceptfilen ligger kvar som: " + claimed)) << e.description();
    EXPECT_EQ(readFile(claimed), fixture("three_items.xml"));
    EXPECT_EQ(readFile(path), "a new message");
}

// The give-back never replaces what stands under the name by then: the
// sender's new message stays there, and the one given back goes beside it.
TEST(ReadFolder, TheGiveBackReplacesNothing) {
    ImportApp app;
    const std::string path = app.putMessage("m.xml", fixture("three_items.xml"));
    const std::string b = withText(fixture("three_items.xml"), "IdValue", "222");
    const std::string c = withText(fixture("three_items.xml"), "IdValue", "333");
    import::ScanMoments moments;
    moments.merged = [&](const std::string&) {
        writeFile(path + ".part", b);
        std::filesystem::rename(path + ".part", path);
    };
    moments.claimed = [&](const std::string&) { writeFile(path, c); };
    EXPECT_EQ(errorOf([&] { ReadFolder(app.ctx, app.failing, moments); }), 0);
    EXPECT_EQ(namesIn(app.ctx.inFolder()), (std::vector<std::string>{"m.xml", "m_2.xml"}));
    EXPECT_EQ(readFile(path), c);
    EXPECT_EQ(readFile(app.in("m_2.xml")), b);
    EXPECT_TRUE(app.scan());
    EXPECT_TRUE(namesIn(app.ctx.inFolder()).empty());
    for (const char* pnr : {"19121212-1212", "222", "333"})
        EXPECT_EQ(productIds(app.patient(pnr)).size(), 3u) << pnr;
}

// Between the comparison and the delete or the move, another program
// scanning the same folder may take the claimed message in as one left
// behind: it is gone, and that is no error. An Error folder removed since the
// scan began is made again.
TEST(ReadFolder, TheTakeOutAfterTheComparisonMeetsWhatOthersDid) {
    const struct {
        const char* what;
        const char* message;
        std::function<void(ImportApp&, const std::string& claimed)> meanwhile;
        std::size_t setAside;
    } cases[] = {
        {"taken in by another program", "three_items.xml",
         [](ImportApp&, const std::string& claimed) { std::filesystem::remove(claimed); }, 0},
        {"taken in by another program before its set-aside", "no_number.xml",
         [](ImportApp&, const std::string& claimed) { std::filesystem::remove(claimed); }, 0},
        {"the Error folder removed", "no_number.xml",
         [](ImportApp& app, const std::string&) { std::filesystem::remove(app.ctx.errorFolder()); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImportApp app;
        app.putMessage("m.xml", fixture(c.message));
        import::ScanMoments moments;
        moments.confirmed = [&](const std::string& claimed) { c.meanwhile(app, claimed); };
        EXPECT_EQ(errorOf([&] { ReadFolder(app.ctx, app.failing, moments); }), 0);
        EXPECT_TRUE(namesIn(app.ctx.inFolder()).empty());
        EXPECT_EQ(namesIn(app.ctx.errorFolder()).size(), c.setAside);
    }
}

// The program runs for months: a scan leaves no file handle open, whatever
// became of each message.
TEST(ReadFolder, AScanLeavesNoFileOpen) {
    ImportApp app;
    EXPECT_FALSE(app.scan());
    const int before = openFiles();
    for (int n = 0; n < 100; ++n) {
        const std::string name = "m" + std::to_string(n) + ".xml";
        switch (n % 4) {
        case 0: app.putMessage(name, withText(fixture("three_items.xml"), "IdValue", std::to_string(n))); break;
        case 1: app.putMessage(name, fixture("no_number.xml")); break;
        case 2: app.putMessage(name, fixture("broken_truncated.xml")); break;
        case 3: ASSERT_EQ(::mkfifo(app.in(name).c_str(), 0644), 0); break;
        }
    }
    EXPECT_TRUE(app.scan());
    app.clock.advance(30);
    EXPECT_EQ(errorOf([&] { app.scan(); }), errPrescriptionFile);
    EXPECT_EQ(openFiles(), before);
}
