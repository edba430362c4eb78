#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kavra {

// Qt's own X11 connection of this process, when Qt runs on xcb: its windows
// (the clipboard owner, our top-level windows) all carry its resource-id base.
// Main thread.
class X11QtClient {
public:
    // Before the application object is made: why Qt's xcb plugin would
    // abort, as the end of a sentence ("DISPLAY is not set", "the X server
    // of DISPLAY=:5 cannot be reached", "… did not answer within 10 s");
    // none when it can connect, or when QT_QPA_PLATFORM asks for another
    // plugin. Connects once and lets go, on a thread of its own. With the
    // quit's signals held (QuitSignals), one that comes meanwhile ends the
    // process unless the server answers within half a second of it; then it
    // stays pending, for the application's quit.
    static std::optional<std::string> unreachableServer();

    // Qt's xcb_connection_t, or null when Qt does not run on X11.
    static void* connection();
    // The resource ids of Qt's connection: a window w is Qt's when
    // (w & ~mask) == base. Both 0 when Qt does not run on X11.
    struct ResourceRange {
        std::uint32_t base = 0;
        std::uint32_t mask = 0;
        // Any thread.
        bool contains(std::uint32_t window) const { return mask && window && (window & ~mask) == base; }
    };
    static ResourceRange resourceRange();

    // Whether the window was created by Qt's connection of this process.
    static bool ownsWindow(std::uint32_t window) { return resourceRange().contains(window); }

    // From now on every window Qt creates on the screen's own visual takes
    // the screen's default colormap instead of the private one Qt makes for
    // it. With private colormaps, a window lying wholly over another of ours
    // came out black in a screenshot of the root (xwd -root reads windows
    // whose colormap is not the default one by one), though the screen
    // showed it; on a TrueColor visual the colours stay the same.
    // Windows on another visual (translucent ones) keep theirs. Does
    // nothing when Qt does not run on X11. Call once, after the application
    // object exists.
    static void shareScreenColormap();

    // At exit, while we own the CLIPBOARD: asks the desktop's clipboard
    // manager, if one runs, to save our content (SAVE_TARGETS), serving its
    // requests for at most `bound`, then gives the selection up. Qt's own
    // hand-over waits 5 s for a manager that does not answer, longer than a
    // logout waits for us; once we no longer own the selection it is
    // skipped. Call after the event loop ended, before the application
    // object goes.
    static void handClipboardToManager(std::chrono::milliseconds bound);
};

}  // namespace kavra
