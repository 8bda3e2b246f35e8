/*
 * Runs a slow test window manager on its own X connection and worker thread. Selecting redirect on
 * the root makes the server hand other clients' map and configure requests for top-level windows
 * to this client instead of performing them. Map requests are granted at once. Configure requests
 * are queued with a due time and applied in arrival order. Test-thread calls (resize, geometry,
 * idle) share that connection and the queues, so every Xlib call and queue access happens under
 * one mutex.
 */
#include "LaggingWm.h"

#include <X11/Xlib.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace
{
// Windows come and go while their requests wait; a request for one that is
// gone fails, harmlessly (Xlib's own handler would end the program).
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

// Owns the connection, the worker and both queues; the constructor starts the worker and the
// destructor stops it before the connection closes.
struct LaggingWm::Impl
{
    struct Request
    {
        // Arrival time plus the constant lag, so the queue, kept in arrival order, is also sorted
        // by due time and only its front needs checking.
        std::chrono::steady_clock::time_point due;
        XConfigureRequestEvent event;
    };
    // A resize asked for through resize(); it is applied on the next pass, with no lag.
    struct Command
    {
        ::Window window;
        int width, height;
    };

    explicit Impl(std::chrono::milliseconds d) : lag(d)
    {
        display = XOpenDisplay(nullptr);
        // With no display there is no worker, so started() reports false and the destructor has
        // nothing to join.
        if (display == nullptr)
            return;
        // The handler is process-wide; the saved one is put back in the destructor.
        previousHandler = XSetErrorHandler(ignoreErrors);
        XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask);
        // Waits until the server has the redirect, so windows the test creates afterwards are
        // already managed.
        XSync(display, False);
        worker = std::thread([this] { run(); });
    }
    ~Impl()
    {
        // The worker checks this flag once per pass, so the join waits about one pass.
        running = false;
        if (worker.joinable())
            worker.join();
        if (display != nullptr)
        {
            // Closed only after the join, because the worker uses the display until then.
            XCloseDisplay(display);
            XSetErrorHandler(previousHandler);
        }
    }

    void run()
    {
        while (running)
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Drains every queued event; event types other than the two handled here are
                // dropped.
                while (XPending(display) > 0)
                {
                    XEvent e;
                    XNextEvent(display, &e);
                    if (e.type == MapRequest)
                        XMapWindow(display, e.xmaprequest.window);
                    else if (e.type == ConfigureRequest)
                        pending.push_back({std::chrono::steady_clock::now() + lag, e.xconfigurerequest});
                }
                // At most one due request is applied per pass: three requests arriving together
                // become due together but land on three passes about 2 ms apart.
                if (!pending.empty() && pending.front().due <= std::chrono::steady_clock::now())
                {
                    const auto r = pending.front().event;
                    pending.pop_front();
                    XWindowChanges c{};
                    c.x = r.x;
                    c.y = r.y;
                    c.width = r.width;
                    c.height = r.height;
                    c.border_width = r.border_width;
                    // Only the five fields copied into c are honoured; sibling and stacking
                    // requests are dropped from the mask.
                    XConfigureWindow(
                        display, r.window,
                        (unsigned)(r.value_mask & (CWX | CWY | CWWidth | CWHeight | CWBorderWidth)), &c);
                }
                // This client holds the redirect, so the server performs its own resizes directly
                // instead of sending them back here.
                for (const auto& c : commands)
                    XResizeWindow(display, c.window, (unsigned)c.width, (unsigned)c.height);
                commands.clear();
                // Still under the lock, so idle() cannot report empty queues before the server has
                // carried out what was just popped.
                XSync(display, False);
            }
            // Sleeps outside the lock so test-thread calls can get in.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    const std::chrono::milliseconds lag;
    Display* display = nullptr;
    XErrorHandler previousHandler = nullptr;
    // Atomic because the destructor writes it on another thread than the worker reads it.
    std::atomic<bool> running{true};
    std::mutex mutex;
    std::deque<Request> pending;
    std::deque<Command> commands;
    std::thread worker;
};

LaggingWm::LaggingWm(std::chrono::milliseconds delay) : impl(std::make_unique<Impl>(delay)) {}

LaggingWm::~LaggingWm() = default;

bool LaggingWm::started() const
{
    return impl->display != nullptr;
}

bool LaggingWm::idle()
{
    std::lock_guard<std::mutex> lock(impl->mutex);
    // A request still unread on the connection is in neither queue, so this can be true before the
    // manager has seen a request just sent.
    return impl->pending.empty() && impl->commands.empty();
}

void LaggingWm::resize(Handle window, int width, int height)
{
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->commands.push_back({(::Window)window, width, height});
}

std::optional<LaggingWm::Place> LaggingWm::geometry(Handle window)
{
    std::lock_guard<std::mutex> lock(impl->mutex);
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // Fails for a window that is gone, giving no place.
    if (!XGetGeometry(impl->display, (::Window)window, &root, &x, &y, &width, &height, &border, &depth))
        return std::nullopt;
    // Replaces the parent-relative x and y with the window's origin in root coordinates.
    XTranslateCoordinates(impl->display, (::Window)window, root, 0, 0, &x, &y, &child);
    return Place{x, y, (int)width, (int)height};
}
