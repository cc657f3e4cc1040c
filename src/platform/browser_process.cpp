/*
 * Starts one browser program per window by forking and exec'ing it, with one end of a Unix socket
 * pair as its standard input and output, and drives it with one-line commands whose arguments are
 * hex-encoded. create() makes the socket pair and a close-on-exec error pipe, forks, and reads the
 * pipe to learn whether exec succeeded. It then starts a detached reaper thread and waits for the
 * program's greeting line. Each ProcessWindow step sends one line and reads one answer line under
 * its own deadline; a timeout, end of input or unreadable answer marks the window broken. The
 * shared Child lets close() and a failed start kill the program without signalling a pid that has
 * been reused.
 */
#include "platform/browser_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/error.h"
#include "platform/files.h"

namespace vistrel {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A started browser program. Its process stays unreaped until `exited` is
// set under the lock, so a signal sent under the lock can only reach it.
struct Child {
    explicit Child(pid_t p) : pid(p) {}
    const pid_t pid;
    std::mutex mutex;
    bool exited = false;
};

// The first wait uses WNOWAIT, so the process stays a zombie and keeps its pid until `exited` is
// set under the lock; only then is it reaped. If it were reaped first, killChild could send
// SIGKILL to an unrelated process that got the freed pid. Both waits are retried on EINTR.
void reapWhenItEnds(std::shared_ptr<Child> child) {
    std::thread([child] {
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(child->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        std::lock_guard<std::mutex> lock(child->mutex);
        child->exited = true;
        while (waitpid(child->pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// The program and whatever it started in its session (the engine's helpers).
void killChild(Child& child) {
    // The lock keeps the reaper from reaping between the check and the kills, so the pid still
    // names this child or its zombie. Because of setsid in the child, -pid is its process group.
    std::lock_guard<std::mutex> lock(child.mutex);
    if (child.exited)
        return;
    ::kill(-child.pid, SIGKILL);
    ::kill(child.pid, SIGKILL);
}

// Moves an fd above the standard three, so the dup2 calls below cannot
// overwrite it. Async-signal-safe.
int aboveStandard(int fd) {
    // F_DUPFD_CLOEXEC takes the lowest free fd from 3 up. A negative fd (no log file) passes
    // through unchanged.
    return (fd >= 0 && fd <= 2) ? fcntl(fd, F_DUPFD_CLOEXEC, 3) : fd;
}

// Runs in the forked child: only async-signal-safe calls.
[[noreturn]] void execBrowser(const char* path, int sock, int errorPipe, int logFd) {
    // setsid makes the child lead a new session and process group whose id is its pid, which is
    // what kill(-pid) reaches. exec keeps the blocked-signal mask and ignored dispositions, so
    // both are reset here.
    setsid();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
        sigaction(s, &dfl, nullptr);

    sock = aboveStandard(sock);
    errorPipe = aboveStandard(errorPipe);
    logFd = aboveStandard(logFd);
    // The socket is bidirectional, so the same fd serves as both input and output.
    dup2(sock, STDIN_FILENO);
    dup2(sock, STDOUT_FILENO);
    if (logFd >= 0)
        dup2(logFd, STDERR_FILENO);
    // Nothing else of this program's goes along: another window's socket
    // held open here would hide that window's end of input.
    if (errorPipe > 3)
        close_range(3, static_cast<unsigned>(errorPipe - 1), 0);
    // Together with the range above, this leaves open only 0–2 and errorPipe, which is
    // close-on-exec. When errorPipe is 3, the first range would be empty and is skipped.
    close_range(static_cast<unsigned>(errorPipe + 1), ~0U, 0);

    char* const argv[] = {const_cast<char*>(path), nullptr};
    // execv returns only on failure. errno then goes through the pipe to create(), and _exit keeps
    // the child from running the parent's exit handlers.
    execv(path, argv);
    const int e = errno;
    ssize_t ignored = write(errorPipe, &e, sizeof e);
    (void)ignored;
    _exit(127);
}

[[noreturn]] void cannotStart(const std::string& path, const std::string& why) {
    throw AppError(err::kCannotStartBrowser, "Webbläsaren kunde inte startas (" + path + "): " + why);
}

// Clamped at 0, so poll on an expired deadline returns at once; a negative timeout would make poll
// wait forever.
int remainingMs(SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

class ProcessWindow : public BrowserWindow {
public:
    // Takes ownership of `fd`; the destructor closes it.
    ProcessWindow(int fd, std::shared_ptr<Child> child, int answerTimeoutMs)
        : fd_(fd), child_(std::move(child)), timeoutMs_(answerTimeoutMs) {}

    // Releases the window: the program sees its input end and lives on
    // while its window shows.
    ~ProcessWindow() override { ::close(fd_); }

    // The first line a started program writes; empty when it came, else
    // why it did not (an engine that refuses to run ends the program).
    std::string notGreetedBecause(int timeoutMs) {
        // An AppError from readLine has already passed through gone(), which stored its reason in
        // why_, so that reason is returned.
        try {
            if (readLine(SteadyClock::now() + std::chrono::milliseconds(timeoutMs)).rfind("hello ", 0) == 0)
                return {};
            return "oväntat svar";
        } catch (const AppError&) {
            return why_;
        }
    }

    void navigate(const std::string& url) override { expectOk("navigate " + hexEncode(url)); }

    // Only "ready " followed by a single digit 0–4 is accepted. "failed <hex>" becomes the
    // unreachable-server error with the decoded text, and any other answer breaks the window.
    int readyState() override {
        const std::string answer = request("ready");
        if (answer.rfind("ready ", 0) == 0 && answer.size() == 7 && answer[6] >= '0' && answer[6] <= '4')
            return answer[6] - '0';
        if (answer.rfind("failed ", 0) == 0)
            raisePlatform(err::kServerUnreachable, "sidan kunde inte läsas in: " + decoded(answer.substr(7)));
        gone("oväntat svar");
    }

    void setFormField(const std::string& form, const std::string& field, const std::string& value) override {
        expectOk("setfield " + hexEncode(form) + " " + hexEncode(field) + " " + hexEncode(value));
    }
    void submitForm(const std::string& form) override { expectOk("submit " + hexEncode(form)); }
    void showMaximized() override { expectOk("maximize"); }
    void show() override { expectOk("show"); }
    void activate() override { expectOk("activate"); }

    void close() noexcept override {
        try {
            if (request("close") == "ok")
                return;
        } catch (...) {
        }
        killChild(*child_);
    }

private:
    // A late answer to a timed-out command could still arrive and be read as the next command's
    // answer. broken_ therefore makes every later request fail before sending anything, and why_
    // keeps the reason for notGreetedBecause.
    [[noreturn]] void gone(const std::string& why) {
        broken_ = true;
        why_ = why;
        throw AppError(err::kBrowserGone, "Webbläsaren svarar inte: " + why);
    }

    // A malformed hex answer is turned into kBrowserGone instead of hexDecode's error.
    std::string decoded(const std::string& hex) {
        try {
            return hexDecode(hex);
        } catch (const AppError&) {
            gone("oläsligt svar");
        }
    }

    void expectOk(const std::string& line) {
        if (request(line) != "ok")
            gone("oväntat svar");
    }

    // One command and its answer line; "error <number> <description>"
    // becomes that error.
    std::string request(const std::string& line) {
        // One deadline covers both sending and answering. With the default 15000 ms, a send that
        // waits 4 s leaves 11 s for the answer.
        if (broken_)
            gone("den har slutat svara");
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs_);
        sendAll(line + "\n", deadline);
        std::string answer = readLine(deadline);
        // For "error 438 <hex>", strtol stops at index 9, where the blank is, and the decoded hex
        // becomes the description. A number followed by other characters, or no blank at all,
        // breaks the window. An error answer itself leaves the window usable.
        if (answer.rfind("error ", 0) == 0) {
            const std::size_t blank = answer.find(' ', 6);
            char* end = nullptr;
            const long number = std::strtol(answer.c_str() + 6, &end, 10);
            if (blank == std::string::npos || end != answer.c_str() + blank)
                gone("oläsligt svar");
            throw AppError(static_cast<std::int32_t>(number), decoded(answer.substr(blank + 1)));
        }
        return answer;
    }

    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of SIGPIPE, and MSG_DONTWAIT with poll
    // keeps a full socket from blocking past the deadline. Partial sends loop until every byte is
    // sent.
    void sendAll(const std::string& bytes, SteadyClock::time_point deadline) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            pollfd p{fd_, POLLOUT, 0};
            const int ready = ::poll(&p, 1, remainingMs(deadline));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                gone(ready == 0 ? "ingen plats för kommandot i tid" : std::strerror(errno));
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n < 0)
                gone(std::strerror(errno));
            sent += static_cast<std::size_t>(n);
        }
    }

    // Bytes after the first newline stay in buffer_ for the next call. recv returning 0 means the
    // program closed its end.
    std::string readLine(SteadyClock::time_point deadline) {
        for (;;) {
            const std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, remainingMs(deadline));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                gone("inget svar i tid");
            char chunk[4096];
            // When poll fails for a reason other than EINTR, n becomes -1 and poll's errno is what
            // gets reported.
            const ssize_t n = ready < 0 ? -1 : ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n <= 0)
                gone(n == 0 ? "programmet har avslutats" : std::strerror(errno));
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    const int fd_;
    // Shared with the reaper thread, which may outlive the window.
    std::shared_ptr<Child> child_;
    const int timeoutMs_;
    std::string buffer_;
    bool broken_ = false;
    std::string why_;
};

}  // namespace

// Lower-case digits, high nibble first: byte 0x3A gives "3a".
std::string hexEncode(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
    }
    return out;
}

// Accepts either case, so "3A" and "3a" both give 58. An odd length is rejected before any digit
// is read.
std::string hexDecode(const std::string& hex) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        raisePlatform(err::kInvalidArgument, "ingen hexsiffra");
    };
    if (hex.size() % 2 != 0)
        raisePlatform(err::kInvalidArgument, "udda antal hexsiffror");
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    return out;
}

ProcessBrowser::ProcessBrowser(BrowserProgram program) : program_(std::move(program)) {}

std::string ProcessBrowser::pathIn(const std::string& programFolder) {
    return files::join(programFolder, "vistrel-browser");
}

std::unique_ptr<BrowserWindow> ProcessBrowser::create() {
    const std::string& path = program_.path;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        cannotStart(path, std::strerror(errno));
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        const int e = errno;
        ::close(sv[0]);
        ::close(sv[1]);
        cannotStart(path, std::strerror(e));
    }
    int logFd = -1;
    // If the log cannot be opened, logFd stays -1 and the program inherits standard error.
    if (!program_.logPath.empty())
        logFd = ::open(program_.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

    const pid_t pid = fork();
    if (pid == 0)
        execBrowser(path.c_str(), sv[1], errorPipe[1], logFd);
    // Saved before the close calls can overwrite errno.
    const int forkErrno = errno;
    ::close(sv[1]);
    ::close(errorPipe[1]);
    if (logFd >= 0)
        ::close(logFd);
    if (pid < 0) {
        ::close(sv[0]);
        ::close(errorPipe[0]);
        cannotStart(path, std::strerror(forkErrno));
    }

    // The pipe closes at a successful exec; otherwise it carries errno.
    int execErrno = 0;
    ssize_t n;
    do {
        n = ::read(errorPipe[0], &execErrno, sizeof execErrno);
    } while (n < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    // The child has already called _exit, so waitpid returns at once and no reaper thread is
    // needed.
    if (n > 0) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        ::close(sv[0]);
        cannotStart(path, std::strerror(execErrno));
    }

    // The pid is recorded only after exec has succeeded. If the greeting does not come, the
    // program is killed, and the unique_ptr's destructor closes the socket as the error leaves.
    auto child = std::make_shared<Child>(pid);
    reapWhenItEnds(child);
    started_.push_back(pid);
    auto window = std::make_unique<ProcessWindow>(sv[0], child, program_.answerTimeoutMs);
    const std::string why = window->notGreetedBecause(program_.startTimeoutMs);
    if (!why.empty()) {
        killChild(*child);
        cannotStart(path, why);
    }
    return window;
}

}  // namespace vistrel
