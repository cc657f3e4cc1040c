/*
 * Implements the test-support helpers. A throwaway folder is made with mkdtemp and removed
 * recursively. A message-box fake records each box and hands out queued answers, and an HTTP fake
 * plays back scripted replies in order. Small helpers run code for its error number and read or
 * write raw files. Patient files go through utf8ToLatin1 then encodeBytes on writing, and
 * decodeBytes then latin1ToUtf8 on reading, so writePatient and readPatient undo each other.
 */
#include "test_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/module1.h"
#include "platform/text.h"

namespace vistrel::test {

TempDir::TempDir() {
    // mkdtemp fills in the trailing X's in place, so the template must be a writable buffer;
    // tmpl.data() gives one.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vistrel-test-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Answer RecordingMessageBoxes::show(const std::string& text, const std::string& title, Icon icon,
                                   Buttons buttons) {
    // Recorded before onShow runs, so the callback's argument is shown.back() and shown already
    // counts it.
    shown.push_back({text, title, icon, buttons});
    if (onShow)
        onShow(shown.back());
    // Only YesNo boxes take a queued answer; an Ok box between two questions returns Ok and leaves
    // the queue as it was.
    if (buttons != Buttons::YesNo)
        return Answer::Ok;
    if (answers.empty())
        return Answer::Yes;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

HttpResponse ScriptedHttp::post(const std::string& url, const std::string& body) {
    posts.push_back({url, body});
    // Running out of replies acts as an unreachable server; the post has already been recorded.
    if (replies.empty())
        throw AppError(err::kServerUnreachable, "Servern kunde inte nås");
    // Each reply is used once, in order, and receives the url and body.
    auto reply = std::move(replies.front());
    replies.pop_front();
    return reply(url, body);
}

int errorOf(const std::function<void()>& f) {
    try {
        // Only AppError is caught; any other exception goes on to the test.
        f();
    } catch (const AppError& e) {
        return e.number();
    }
    return 0;
}

void expectQuestion(const ShownMessage& box, const std::string& text) {
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.icon, Icon::Exclamation);
    EXPECT_EQ(box.buttons, Buttons::YesNo);
}

void writePatient(const std::string& path, const std::string& xmlText) {
    std::string bytes = utf8ToLatin1(xmlText);
    encodeBytes(bytes);
    writeFile(path, bytes);
}

std::string readPatient(const std::string& path) {
    std::string bytes = readFile(path);
    decodeBytes(bytes);
    return latin1ToUtf8(bytes);
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> out;
    // Not recursive, and it throws filesystem_error when the folder is missing.
    for (auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    // Sorted because directory iteration order is unspecified.
    std::sort(out.begin(), out.end());
    return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
    // trunc drops earlier content; a file that cannot be opened is not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace vistrel::test
