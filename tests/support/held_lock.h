#pragma once

#include <sys/types.h>

#include <string>

namespace vistrel::test {

// Another program holding the lock of one file (files::FileLock), as its
// change of that file would: a forked child takes it before the constructor
// returns and lets go at release(), at the end, or after `letGoAfterMs`
// milliseconds when that is not negative.
class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(const std::string& path, int letGoAfterMs = -1);
    ~LockHeldElsewhere();
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

    // Lets go and waits for the other program to end; true when it took the
    // lock and ended well.
    bool release();

private:
    pid_t pid_ = -1;
    int letGo_ = -1;  // the write end of the pipe the child waits on
};

}  // namespace vistrel::test
