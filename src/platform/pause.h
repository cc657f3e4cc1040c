#pragma once

#include <chrono>
#include <thread>

namespace vistrel {

// The pause between two looks at something the program waits for (a page
// loading). Whoever runs the windows decides what happens meanwhile; tests
// pass one that does not sleep.
class Pause {
public:
    virtual ~Pause() = default;
    virtual void pause(int milliseconds) = 0;
};

// Sleeps; nothing else happens meanwhile.
class SleepPause : public Pause {
public:
    void pause(int milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

}  // namespace vistrel
