// A window manager for tests that is slow the way real ones can be: it maps
// windows at once but carries out each window's resize or move request only
// after a delay, and one after another. A program that reads its window's size
// back meanwhile sees a size it asked for earlier. It can also resize a window
// itself, as a user dragging the manager's frame would.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

class LaggingWm
{
public:
    using Handle = unsigned long; // an X window

    explicit LaggingWm(std::chrono::milliseconds delay);
    ~LaggingWm();

    bool started() const;
    // True once every request has been carried out.
    bool idle();
    // Resizes a top-level window as the manager's own frame would.
    void resize(Handle window, int width, int height);

    struct Place
    {
        int x, y, width, height;
    };
    // The window's place and size on the screen, as the server has them.
    std::optional<Place> geometry(Handle window);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
