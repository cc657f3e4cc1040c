#pragma once

#include <string>

namespace vistrel {

enum class Icon { None, Critical, Exclamation, Information };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

// Every message box of the program goes through this, so a test can read
// what was shown and give the answer.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual Answer show(const std::string& text, const std::string& title, Icon icon,
                        Buttons buttons = Buttons::Ok) = 0;
};

// "End the program": every window goes away and the event loop stops.
// The caller returns at once after asking.
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    virtual void end() = 0;
    // Whether the end was asked for.
    virtual bool ended() const = 0;
};

}  // namespace vistrel
