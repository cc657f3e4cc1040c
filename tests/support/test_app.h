#pragma once

#include <filesystem>
#include <string>
#include <vector>
#include <deque>
#include <functional>

#include "core/app_context.h"
#include "platform/busy_cursor.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/http.h"
#include "platform/message_box.h"

namespace vistrel::test {

// A temporary folder removed with everything in it at the end of a test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct ShownMessage {
    std::string text;
    std::string title;
    Icon icon;
    Buttons buttons;
};

// Records every message box; answers Yes/No questions from a queue
// (Yes when the queue is empty).
class RecordingMessageBoxes : public MessageBoxes {
public:
    Answer show(const std::string& text, const std::string& title, Icon icon,
                Buttons buttons) override;
    std::vector<ShownMessage> shown;
    std::deque<Answer> answers;
    std::function<void(const ShownMessage&)> onShow;  // runs before answering
};

// Expects `box` to be the question `text`: the exclamation icon with Yes and No.
void expectQuestion(const ShownMessage& box, const std::string& text);

class RecordingProgramEnd : public ProgramEnd {
public:
    void end() override { ++count; }
    bool ended() const override { return count > 0; }
    int count = 0;
};

// Answers posts from a script; records what was posted.
class ScriptedHttp : public HttpClient {
public:
    HttpResponse post(const std::string& url, const std::string& body) override;
    struct Post { std::string url, body; };
    std::vector<Post> posts;
    std::deque<std::function<HttpResponse(const std::string& url, const std::string& body)>> replies;
};

// Records each change of the busy cursor, "shown" or "restored", in order.
class RecordingBusyCursor : public BusyCursor {
public:
    void show() override { events.push_back("shown"); }
    void restore() override { events.push_back("restored"); }
    std::vector<std::string> events;
};

// A program folder of its own with fakes for every service.
struct TestApp {
    TempDir dir;
    FixedClock clock{DateTime{2024, 3, 5, 14, 5, 33}};
    RecordingMessageBoxes boxes;
    RecordingProgramEnd end;
    ScriptedHttp http;
    RecordingBusyCursor busyCursor;
    AppContext ctx{dir.path(), clock, boxes, end, http, {}, busyCursor};
};

// The number of the error `f` raises, or 0 when it raises none.
int errorOf(const std::function<void()>& f);

void writeFile(const std::string& path, const std::string& bytes);
// The names of everything directly in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder);
std::string readFile(const std::string& path);

// A patient file from plain XML text (UTF-8), scrambled as the program
// stores it; and the plain text of one.
void writePatient(const std::string& path, const std::string& xmlText);
std::string readPatient(const std::string& path);

}  // namespace vistrel::test
