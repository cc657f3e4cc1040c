#pragma once

#include "platform/pause.h"

namespace vistrel {

// A pause in which the windows keep drawing themselves but take no input:
// keys and clicks wait until the program is done waiting.
class QtPause : public Pause {
public:
    void pause(int milliseconds) override;
};

}  // namespace vistrel
