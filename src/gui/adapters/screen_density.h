#pragma once

namespace vistrel {

// How many twips one pixel of the screen spans horizontally: 15 at 96 dots
// per inch. Some windows choose their pictures by it.
class ScreenDensity {
public:
    virtual ~ScreenDensity() = default;
    virtual int twipsPerPixelX() const = 0;
};

// The primary screen's logical density.
class QtScreenDensity : public ScreenDensity {
public:
    int twipsPerPixelX() const override;
};

}  // namespace vistrel
