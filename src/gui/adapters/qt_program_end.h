#pragma once

#include "platform/message_box.h"

namespace vistrel {

// Closes every window and stops the event loop.
class QtProgramEnd : public ProgramEnd {
public:
    void end() override;
    bool ended() const override { return ended_; }

private:
    bool ended_ = false;
};

}  // namespace vistrel
