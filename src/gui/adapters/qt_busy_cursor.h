#pragma once

#include "platform/busy_cursor.h"

namespace vistrel {

// The wait cursor over every window of the program, above any cursor a
// widget set.
class QtBusyCursor : public BusyCursor {
public:
    void show() override;
    void restore() override;
};

}  // namespace vistrel
