#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <cstring>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "fsize_limit.h"
#include "platform/error.h"
#include "platform/files.h"
#include "test_app.h"

using namespace vistrel;
using vistrel::test::TempDir;

using test::namesIn;

// The names taken for documents: message files and patient files alike.
TEST(Files, NamesThatEndInXml) {
    for (const char* name : {"m.xml", "M.XML", "m.Xml", "mxml", "xml", "XmL", "a.b.xml", ".xml"})
        EXPECT_TRUE(files::endsInXml(name)) << name;
    for (const char* name : {"m.xm", "m.xml.tmp", "m.txt", "ml", "", "m.xml ", "m.xsl"})
        EXPECT_FALSE(files::endsInXml(name)) << name;
}

TEST(Files, ErrorNumbersOfMissingThings) {
    TempDir dir;
    EXPECT_EQ(test::errorOf([&] { files::readAllBytes(dir.file("nope")); }), 53);
    EXPECT_EQ(test::errorOf([&] { files::getFile(dir.file("nope")); }), 53);
    EXPECT_EQ(test::errorOf([&] { files::listFiles(dir.file("nope")); }), 76);
    EXPECT_EQ(test::errorOf([&] { files::listFileNames(dir.file("nope")); }), 76);
    EXPECT_EQ(test::errorOf([&] { files::checkFolderListable(dir.file("nope")); }), 76);
    EXPECT_EQ(test::errorOf([&] { files::createFolder(dir.file("a/b")); }), 76);
    EXPECT_EQ(test::errorOf([&] { files::writeAllBytes(dir.file("a/b.txt"), "x"); }), 76);
    files::createFolder(dir.file("a"));
    EXPECT_TRUE(files::folderExists(dir.file("a")));
    EXPECT_FALSE(files::fileExists(dir.file("a")));
}

TEST(Files, ListsOnlyFilesDirectlyInTheFolder) {
    TempDir dir;
    test::writeFile(dir.file("one.xml"), "1");
    test::writeFile(dir.file("two"), "2");
    files::createFolder(dir.file("sub"));
    test::writeFile(dir.file("sub/three.xml"), "3");
    auto list = files::listFiles(dir.path());
    std::vector<std::string> names;
    for (auto& f : list) {
        names.push_back(f.name);
        EXPECT_EQ(f.path, dir.file(f.name));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.xml", "two"}));
}

// The entry's own type where the folder gives it; a link counts by what it
// names, as a file looked up by its path does.
TEST(Files, ListsFileNamesByWhatEachEntryIs) {
    TempDir dir;
    test::writeFile(dir.file("file.xml"), "1");
    files::createFolder(dir.file("folder.xml"));
    std::filesystem::create_symlink(dir.file("file.xml"), dir.file("to-file.xml"));
    std::filesystem::create_symlink(dir.file("folder.xml"), dir.file("to-folder.xml"));
    std::filesystem::create_symlink(dir.file("gone.xml"), dir.file("dangling.xml"));
    ::mkfifo(dir.file("pipe.xml").c_str(), 0644);
    std::vector<std::string> names = files::listFileNames(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file.xml", "to-file.xml"}));
    std::vector<std::string> listed;
    for (const files::FileEntry& f : files::listFiles(dir.path()))
        listed.push_back(f.name);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, names);
    for (const std::string& name : names)
        EXPECT_EQ(files::fileExists(dir.file(name)), true) << name;
    files::checkFolderListable(dir.path());
}

TEST(Files, MoveRefusesAnExistingTarget) {
    TempDir dir;
    test::writeFile(dir.file("a"), "A");
    test::writeFile(dir.file("b"), "B");
    EXPECT_EQ(test::errorOf([&] { files::moveFile(dir.file("a"), dir.file("b")); }), 58);
    EXPECT_EQ(test::readFile(dir.file("a")), "A");
    EXPECT_EQ(test::readFile(dir.file("b")), "B");
    files::moveFile(dir.file("a"), dir.file("c"));
    EXPECT_FALSE(files::fileExists(dir.file("a")));
    EXPECT_EQ(test::readFile(dir.file("c")), "A");
}

// The renames the import takes a message out with: one replaces whatever
// its target names, the other never replaces anything, and a missing source
// tells itself apart.
TEST(Files, RenamesThatReplaceAndThatRefuseTo) {
    TempDir dir;
    test::writeFile(dir.file("a"), "A");
    test::writeFile(dir.file("b"), "B");
    EXPECT_FALSE(files::renameNoReplace(dir.file("a"), dir.file("b")));
    EXPECT_EQ(test::readFile(dir.file("a")), "A");
    EXPECT_EQ(test::readFile(dir.file("b")), "B");
    EXPECT_EQ(test::errorOf([&] { files::renameNoReplace(dir.file("nope"), dir.file("c")); }), 53);
    EXPECT_TRUE(files::renameNoReplace(dir.file("a"), dir.file("c")));
    EXPECT_FALSE(files::fileExists(dir.file("a")));
    EXPECT_EQ(test::readFile(dir.file("c")), "A");

    EXPECT_TRUE(files::renameOver(dir.file("c"), dir.file("b")));
    EXPECT_EQ(test::readFile(dir.file("b")), "A");
    EXPECT_FALSE(files::renameOver(dir.file("c"), dir.file("d")));

    // A missing folder to rename into is not a missing source.
    EXPECT_EQ(test::errorOf([&] { files::renameNoReplace(dir.file("b"), dir.file("gone/b")); }), 76);
    EXPECT_EQ(test::readFile(dir.file("b")), "A");
}

// Only a regular file is opened for reading, and the open never waits: a
// FIFO without a writer, a device, a socket and a folder open nothing, and
// are not missing. Reading one whole raises instead of hanging.
TEST(Files, AnOpenedFileIsOnlyARegularFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", dir.file("zero"));
    std::filesystem::create_symlink(dir.file("fifo"), dir.file("to_fifo"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    const std::string socketPath = dir.file("sock");
    ASSERT_LT(socketPath.size(), sizeof at.sun_path);
    std::strcpy(at.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    for (const std::string name : {"fifo", "zero", "to_fifo", "sock", ""}) {
        SCOPED_TRACE(name);
        const std::string path = name.empty() ? dir.path() : dir.file(name);
        files::OpenedFile opened(path);
        EXPECT_FALSE(opened.isOpen());
        EXPECT_FALSE(opened.missing());
        EXPECT_EQ(test::errorOf([&] { files::readAllBytes(path); }), 75);
    }
    ::close(sock);
}

// Each file system has its own longest name; this one's is the usual.
TEST(Files, TheLongestNameIsAskedOfTheFileSystem) {
    TempDir dir;
    const std::size_t longest = files::longestName(dir.path());
    EXPECT_EQ(longest, 255u);
    test::writeFile(dir.file(std::string(longest, 'a')), "x");
    EXPECT_TRUE(files::fileExists(dir.file(std::string(longest, 'a'))));
}

// What is read through an opened file is that file's, whatever is renamed
// over its name meanwhile; its version changes when it is written into.
TEST(Files, AnOpenedFileReadsAndStampsTheFileOpened) {
    TempDir dir;
    EXPECT_FALSE(files::OpenedFile(dir.file("nope")).isOpen());
    EXPECT_TRUE(files::OpenedFile(dir.file("nope")).missing());
    test::writeFile(dir.file("m"), "first");
    files::OpenedFile opened(dir.file("m"));
    ASSERT_TRUE(opened.isOpen());
    test::writeFile(dir.file("other"), "second");
    std::filesystem::rename(dir.file("other"), dir.file("m"));
    EXPECT_EQ(opened.readAll(), "first");

    const std::string other = dir.file("other");
    test::writeFile(other, "third");
    std::filesystem::last_write_time(other, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    files::OpenedFile written(other);
    const files::FileStamp unwritten = written.stamp();
    std::ofstream(other, std::ios::binary | std::ios::app) << "!";
    EXPECT_NE(written.stamp(), unwritten);
    EXPECT_EQ(written.readAll(), "third!");
}

TEST(Files, DeleteWithoutForcingLeavesAReadOnlyFile) {
    TempDir dir;
    test::writeFile(dir.file("ro"), "x");
    ::chmod(dir.file("ro").c_str(), 0444);
    EXPECT_EQ(test::errorOf([&] { files::deleteFile(dir.file("ro")); }), 70);
    EXPECT_TRUE(files::fileExists(dir.file("ro")));
    ::chmod(dir.file("ro").c_str(), 0644);
    files::deleteFile(dir.file("ro"));
    EXPECT_FALSE(files::fileExists(dir.file("ro")));
}

TEST(Files, WriteReplacesTheWholeFileAndKeepsItsMode) {
    TempDir dir;
    test::writeFile(dir.file("f"), "a much longer old content");
    ::chmod(dir.file("f").c_str(), 0600);
    files::writeAllBytes(dir.file("f"), "new");
    EXPECT_EQ(test::readFile(dir.file("f")), "new");
    struct stat st {};
    ::stat(dir.file("f").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
}

// The version a write returns is what either look at the file reports,
// and a later write of the same file makes another.
TEST(Files, AWriteReturnsTheVersionBothLooksReport) {
    TempDir dir;
    const std::string f = dir.file("f");
    const std::optional<files::FileStamp> first = files::writeAllBytes(f, "one");
    ASSERT_TRUE(first);
    EXPECT_EQ(files::stampOf(f), first);
    EXPECT_EQ(files::openedStampOf(f), first);
    const std::optional<files::FileStamp> second = files::writeAllBytes(f, "two!");
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(files::openedStampOf(f), second);
    EXPECT_EQ(files::openedStampOf(dir.file("none")), std::nullopt);
    EXPECT_EQ(files::openedStampOf(dir.path()), std::nullopt) << "a folder has no version";
}

TEST(Files, FailedWriteKeepsTheOldContentAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string old = "old content that must survive";
    test::writeFile(dir.file("patient.xml"), old);
    int number = 0;
    {
        test::FileSizeLimit limit(64);  // a full disk after 64 bytes
        number = test::errorOf([&] { files::writeAllBytes(dir.file("patient.xml"), std::string(4096, 'x')); });
    }
    EXPECT_NE(number, 0);
    EXPECT_EQ(test::readFile(dir.file("patient.xml")), old);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"patient.xml"});
}

TEST(Files, AReadOnlyFileIsNotReplaced) {
    TempDir dir;
    test::writeFile(dir.file("ro"), "old");
    ::chmod(dir.file("ro").c_str(), 0444);
    EXPECT_EQ(test::errorOf([&] { files::writeAllBytes(dir.file("ro"), "new"); }), 70);
    EXPECT_EQ(test::readFile(dir.file("ro")), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"ro"});
}

TEST(Files, ALinkIsWrittenThrough) {
    TempDir dir;
    files::createFolder(dir.file("real"));
    test::writeFile(dir.file("real/f"), "old");
    std::filesystem::create_symlink(dir.file("real/f"), dir.file("link"));
    files::writeAllBytes(dir.file("link"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
    EXPECT_EQ(test::readFile(dir.file("real/f")), "new");
}

TEST(Files, CreatingAFolderThatExistsIsAnError) {
    TempDir dir;
    files::createFolder(dir.file("a"));
    EXPECT_EQ(test::errorOf([&] { files::createFolder(dir.file("a")); }), 58);
}

namespace {
bool endsInXml(const std::string& name) {
    if (name.size() < 3)
        return false;
    std::string tail = name.substr(name.size() - 3);
    for (auto& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == "xml";
}
}  // namespace

// The temporary file of a save is never taken for a document, never longer
// than the file it replaces, and always the same for one file.
TEST(Files, TemporaryNameFitsWhereTheFileFitsAndNeverEndsInXml) {
    const std::string longest = std::string(251, '1') + ".xml";  // the longest name the system allows
    for (const std::string& name : {std::string("p.xml"), std::string(".xml"), std::string("a.XmL"),
                                   std::string("Settings.xml"), std::string("abc"), longest}) {
        const std::string tmp = files::temporaryName(name);
        EXPECT_LE(tmp.size(), name.size()) << name;
        EXPECT_FALSE(endsInXml(tmp)) << name;
        EXPECT_NE(tmp, name);
        EXPECT_EQ(tmp, files::temporaryName(name));
    }
    TempDir dir;
    files::writeAllBytes(dir.file(longest), "x");
    EXPECT_EQ(test::readFile(dir.file(longest)), "x");
    files::writeAllBytes(dir.file(longest), "y");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{longest});
}

// What a killed save left (the temporary file, whole or in part) is taken
// over by the next save of the same file, so nothing piles up.
TEST(Files, TheNextSaveTakesOverWhatAnInterruptedSaveLeft) {
    TempDir dir;
    test::writeFile(dir.file("p.xml"), "old");
    test::writeFile(dir.file(files::temporaryName("p.xml")), std::string(100000, 'h'));
    ::chmod(dir.file(files::temporaryName("p.xml")).c_str(), 0644);
    files::writeAllBytes(dir.file("p.xml"), "new");
    EXPECT_EQ(test::readFile(dir.file("p.xml")), "new");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"p.xml"});
}

// Two saves of one file at the same time take turns: the file is always
// one of the two contents whole, and nothing is left beside it.
TEST(Files, SavesOfOneFileAtTheSameTimeTakeTurns) {
    TempDir dir;
    const std::string path = dir.file("p.xml");
    const std::string a(200000, 'a'), b(150000, 'b');
    files::writeAllBytes(path, a);
    auto saver = [&](const std::string& content) {
        for (int i = 0; i < 30; ++i)
            files::writeAllBytes(path, content);
    };
    std::thread one(saver, a), two(saver, b);
    for (int i = 0; i < 200; ++i) {
        const std::string now = test::readFile(path);
        ASSERT_TRUE(now == a || now == b) << "a save was seen half-written";
    }
    one.join();
    two.join();
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"p.xml"});
}

// At start, what killed saves left is removed: the temporary file and the
// lock file of a file named *.xml, unless a program holds it; nothing else.
TEST(Files, LeftoversOfKilledSavesAreRemovedUnlessAProgramHoldsThem) {
    TempDir dir;
    const std::vector<std::string> kept = {"p.xml", "q.xml", ".bashrc~", "notes.txt~", ".a.b~", "x#"};
    for (const std::string& name : kept)
        test::writeFile(dir.file(name), "keep");
    for (const char* name : {"p.xml", "r.xml", "Settings.xml"}) {
        test::writeFile(dir.file(files::temporaryName(name)), std::string(1000, 'h'));
        test::writeFile(dir.file(files::lockName(name)), "");
    }
    // A save of q.xml under way, and a change of it.
    const std::string saving = dir.file(files::temporaryName("q.xml"));
    test::writeFile(saving, "half");
    const int held = ::open(saving.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const files::FileLock changing(dir.file("q.xml"), 0);
    ASSERT_TRUE(changing.held());

    EXPECT_EQ(files::removeLeftovers(dir.path()), 6);
    std::vector<std::string> expected = kept;
    expected.push_back(files::temporaryName("q.xml"));
    expected.push_back(files::lockName("q.xml"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir.path()), expected);
    ::close(held);
    EXPECT_EQ(files::removeLeftovers(dir.path() + "/missing"), 0);
}

// One lock per file: a second holder waits, and gets it once the first
// lets go; the lock file goes with the last holder.
TEST(Files, AFileLockExcludesAnotherUntilItEnds) {
    TempDir dir;
    const std::string path = dir.file("p.xml");
    auto first = std::make_unique<files::FileLock>(path, 0);
    ASSERT_TRUE(first->held());
    EXPECT_FALSE(files::FileLock(path, 60).held());
    EXPECT_TRUE(files::FileLock(dir.file("q.xml"), 0).held()) << "another file's lock is its own";
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        first.reset();
    });
    {
        const files::FileLock second(path, 5000);
        EXPECT_TRUE(second.held());
    }
    letGo.join();
    EXPECT_TRUE(namesIn(dir.path()).empty());
    EXPECT_TRUE(files::FileLock(dir.file("missing/p.xml"), 0).held()) << "no folder, nothing to guard";
}

TEST(Files, LockNameIsHiddenAsLongAsTheTemporaryNameAndNeverEndsInXml) {
    for (const std::string& name : {std::string("p.xml"), std::string("191212121212.xml"), std::string("abc")}) {
        const std::string lock = files::lockName(name);
        EXPECT_EQ(lock.front(), '.');
        EXPECT_EQ(lock.size(), files::temporaryName(name).size());
        EXPECT_NE(lock, files::temporaryName(name));
        EXPECT_FALSE(endsInXml(lock)) << name;
    }
}
