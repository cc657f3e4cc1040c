/*
 * Forks a child that takes the file lock, reports it on one pipe and then waits on a second pipe
 * until the parent closes its end or the timeout runs out. The constructor blocks until that
 * report arrives. release() closes the pipe and reaps the child, and the destructor calls it.
 */
#include "held_lock.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace vistrel::test {

LockHeldElsewhere::LockHeldElsewhere(const std::string& path, int letGoAfterMs) {
    int taken[2], letGo[2];
    if (::pipe(taken) != 0 || ::pipe(letGo) != 0) {
        ADD_FAILURE() << "no pipe";
        return;
    }
    pid_ = ::fork();
    // In the child, the exit status stays 1 unless the lock was taken, so release() returns false
    // in that case.
    if (pid_ == 0) {
        ::close(taken[0]);
        ::close(letGo[1]);
        int status = 1;
        {
            const files::FileLock lock(path, 0);
            if (lock.held()) {
                char c = 1;
                (void)!::write(taken[1], &c, 1);
                struct pollfd wait {letGo[0], POLLIN, 0};
                ::poll(&wait, 1, letGoAfterMs);
                status = 0;
            }
        }
        ::_exit(status);
    }
    ::close(taken[1]);
    ::close(letGo[0]);
    letGo_ = letGo[1];
    char c = 0;
    // The parent has closed its own write end, so a child that exits without writing makes this
    // read see end of file rather than block.
    if (pid_ < 0 || ::read(taken[0], &c, 1) != 1)
        ADD_FAILURE() << "the other program did not take the lock";
    ::close(taken[0]);
}

bool LockHeldElsewhere::release() {
    if (letGo_ >= 0) {
        ::close(letGo_);  // the child's poll sees the pipe's end
        letGo_ = -1;
    }
    if (pid_ <= 0)
        return false;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

LockHeldElsewhere::~LockHeldElsewhere() {
    release();
}

}  // namespace vistrel::test
