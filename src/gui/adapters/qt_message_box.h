#pragma once

#include "platform/message_box.h"

namespace vistrel {

// Message boxes as Qt dialogs, owned by the active window.
class QtMessageBoxes : public MessageBoxes {
public:
    Answer show(const std::string& text, const std::string& title, Icon icon,
                Buttons buttons) override;
};

}  // namespace vistrel
