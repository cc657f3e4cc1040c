#pragma once

namespace vistrel {

// The busy cursor over the program's windows, for a wait in which they
// cannot answer. Whoever runs the windows gives the real one; code without
// windows has noBusyCursor(), tests a fake.
class BusyCursor {
public:
    virtual ~BusyCursor() = default;
    virtual void show() = 0;
    // Back to the cursor there was before show().
    virtual void restore() = 0;
};

// Shows nothing.
class NoBusyCursor : public BusyCursor {
public:
    void show() override {}
    void restore() override {}
};

inline BusyCursor& noBusyCursor() {
    static NoBusyCursor none;
    return none;
}

// The busy cursor shown for as long as this lives, however the wait ends.
class BusyCursorShown {
public:
    explicit BusyCursorShown(BusyCursor& cursor) : cursor_(cursor) { cursor_.show(); }
    ~BusyCursorShown() { cursor_.restore(); }
    BusyCursorShown(const BusyCursorShown&) = delete;
    BusyCursorShown& operator=(const BusyCursorShown&) = delete;

private:
    BusyCursor& cursor_;
};

}  // namespace vistrel
