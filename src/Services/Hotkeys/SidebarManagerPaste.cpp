#include "Services/Hotkeys/SidebarManager.h"

#include "Models/LanguageManager.h"

#include <QLoggingCategory>

namespace kavra {

using namespace std::chrono_literals;

// Each way a paste gives up is a warning: the user sees at most a toast, and
// a paste that never arrives must name its cause in the log.
Q_LOGGING_CATEGORY(lcSidebarPaste, "app.kavra.ClipboardManager.Paste")

namespace {
QString describe(const std::optional<RunningApplication>& destination) {
    if (!destination) return QStringLiteral("none");
    return QStringLiteral("window 0x%1 pid %2 %3")
        .arg(destination->window, 0, 16)
        .arg(destination->pid ? QString::number(*destination->pid) : QStringLiteral("?"),
             destination->localizedName.value_or(QString()));
}
}  // namespace

// One paste on its way. Whatever ends it, exactly one of onFailure and
// completion runs: a paste dropped unfinished (its timer went with the
// manager) fails in the destructor.
struct SidebarManager::PendingPasteState {
    explicit PendingPasteState(SidebarPasteRequest given) : request(std::move(given)) {}
    ~PendingPasteState() { fail(); }
    PendingPasteState(const PendingPasteState&) = delete;
    PendingPasteState& operator=(const PendingPasteState&) = delete;

    bool aborted() const { return request.shouldAbort && request.shouldAbort(); }
    // A newer paste, a lock, a storage change or the preparation's timeout.
    void failAborted(const char* step) {
        qCWarning(lcSidebarPaste).noquote() << "Paste given up: cancelled" << step;
        fail();
    }
    void fail() {
        if (std::exchange(finished, true)) return;
        if (auto onFailure = std::exchange(request.onFailure, {})) onFailure();
    }
    void complete() {
        if (std::exchange(finished, true)) return;
        if (auto completion = std::exchange(request.completion, {})) completion();
    }

    SidebarPasteRequest request;
    std::optional<RunningApplication> destination;
    std::int64_t changeCount = 0;
    // No destination is known or needed: the keyboard's next holder gets it.
    bool atTheCursor = false;
    // The desktop's question over the sidebar was given the keyboard.
    bool questionActivated = false;
    bool finished = false;
};

std::optional<RunningApplication> SidebarManager::capturePasteDestination() const {
    if (environment_.workspace) {
        if (auto front = environment_.workspace->frontmostApplication();
            front && !environment_.workspace->isOwn(*front))
            return front;
    }
    return previousApp_;
}

bool SidebarManager::isUITestMode() const { return model_.isLive() && model_.session->isUITestMode(); }

void SidebarManager::showPasteMessage(const QString& message) const {
    if (model_.isLive()) model_.paste->showMessage(message);
}

namespace {
QString unavailableMessage() {
    return localized(QStringLiteral("Automatic paste is unavailable. Your clipboard is ready to paste with Ctrl+V."));
}
}  // namespace

void SidebarManager::pasteAndHide(SidebarPasteRequest request) {
    auto paste = std::make_shared<PendingPasteState>(std::move(request));
    if (paste->aborted()) return paste->failAborted("before the hand-over");
    paste->destination = paste->request.destination ? paste->request.destination : capturePasteDestination();
    // Read right after the caller's write: the proof that it is still there.
    paste->changeCount = environment_.pasteboard ? environment_.pasteboard->changeCount() : 0;

    Workspace* workspace = environment_.workspace.get();
    // No window known in front where the workspace cannot see every window:
    // the paste goes wherever the keyboard returns once the sidebar hides.
    paste->atTheCursor = !paste->destination && workspace && workspace->mayHideFront();
    const bool trusted = environment_.accessibility && environment_.accessibility->isTrusted();
    if (!isUITestMode() && environment_.accessibility && !environment_.accessibility->isOffered()) {
        // Nothing can type into the window in front on this desktop: the clip
        // waits on the clipboard and the sidebar makes way for the user's Ctrl+V.
        pasteUnavailable("offered");
        return paste->fail();
    }
    // Where the desktop asks the user, the first paste asks over the sidebar,
    // which stays until the answer: the keyboard then comes back to it, and
    // the hide hands it on to the window that had it. Keys sent on the answer
    // itself could reach the question's window as it closes.
    if (!isUITestMode() && paste->atTheCursor && !trusted && environment_.accessibility) {
        environment_.accessibility->requestAccess(panel_ ? panel_->windowId() : 0);
        return waitForConsent(std::move(paste), pasteConsentLimit / pasteActivationStep);
    }
    if (!isUITestMode() && !paste->atTheCursor) {
        const bool usable = paste->destination && workspace && !workspace->isTerminated(*paste->destination) && trusted;
        if (!usable) {
            qCWarning(lcSidebarPaste).noquote()
                << "Paste given up: destination" << describe(paste->destination)
                << "terminated:" << (paste->destination && workspace && workspace->isTerminated(*paste->destination))
                << "trusted:" << trusted;
            showPasteMessage(unavailableMessage());
            return paste->fail();
        }
    }

    hideThenPaste(std::move(paste));
}

void SidebarManager::hideThenPaste(std::shared_ptr<PendingPasteState> paste) {
    if (model_.isLive()) model_.preview->dismiss();
    // Hiding releases the keyboard grab, so the keystroke reaches the destination.
    hideSidebar(HideAnimation::immediately, PendingPaste::preserve, [this, guard = QPointer(this), paste] {
        if (!guard) {
            qCWarning(lcSidebarPaste) << "Paste given up: the sidebar went away while hiding";
            return paste->fail();
        }
        timers().singleShot(0ms, this, [this, paste] { runPasteTask(paste); });
    });
}

void SidebarManager::runPasteTask(std::shared_ptr<PendingPasteState> paste) {
    if (paste->aborted()) return paste->failAborted("after the sidebar hid");
    if (isUITestMode()) return finishPaste(std::move(paste));
    Workspace* workspace = environment_.workspace.get();
    if (paste->atTheCursor) return waitForKeyboardHandBack(std::move(paste), 1);
    if (!paste->destination || !workspace || workspace->isTerminated(*paste->destination)) {
        qCWarning(lcSidebarPaste).noquote()
            << "Paste given up: destination" << describe(paste->destination) << "gone before its activation";
        return paste->fail();
    }
    workspace->activate(*paste->destination);
    waitForPasteDestination(std::move(paste), 1);
}

// One step of the activation wait: never a blocking sleep, so keys, timers
// and other pastes keep running meanwhile.
void SidebarManager::waitForPasteDestination(std::shared_ptr<PendingPasteState> paste, int attempt) {
    timers().singleShot(pasteActivationStep, this, [this, paste, attempt] {
        if (paste->aborted()) return paste->failAborted("while activating the destination");
        Workspace* workspace = environment_.workspace.get();
        if (workspace && paste->destination && workspace->isActive(*paste->destination)) return finishPaste(paste);
        if (attempt >= pasteActivationAttempts) {
            const auto front = workspace ? workspace->frontmostApplication() : std::nullopt;
            qCWarning(lcSidebarPaste).noquote()
                << "Paste given up: destination" << describe(paste->destination) << "not active after" << attempt
                << "checks; in front:" << describe(front);
            showPasteMessage(localized(
                QStringLiteral("Could not focus the destination app. Your clipboard is ready to paste with Ctrl+V.")));
            return paste->fail();
        }
        waitForPasteDestination(paste, attempt + 1);
    });
}

void SidebarManager::pasteUnavailable(const char* because) {
    qCWarning(lcSidebarPaste) << "Paste given up: paste at the cursor is not" << because;
    if (!std::exchange(pasteUnavailableSaid_, true))
        showPasteMessage(
            localized(QStringLiteral("Paste at the cursor is unavailable on this desktop. Press Ctrl+V to paste.")));
    hideSidebar(HideAnimation::immediately, PendingPaste::preserve);
}

// The user said no to the desktop's question: said at once, on the desktop
// too, since the sidebar hides; each time, as each paste asks again.
void SidebarManager::pasteRefused() {
    qCWarning(lcSidebarPaste) << "Paste given up: the desktop did not allow it";
    const QString message = localized(
        QStringLiteral("The desktop did not allow the paste. The clip is on the clipboard: press Ctrl+V to paste it. "
                       "The next paste will ask again."));
    showPasteMessage(message);
    if (environment_.notifyDesktop) environment_.notifyDesktop(message);
    hideSidebar(HideAnimation::immediately, PendingPaste::preserve);
}

// One step of the wait for the user's answer to the desktop's question,
// asked over the sidebar.
void SidebarManager::waitForConsent(std::shared_ptr<PendingPasteState> paste, long stepsLeft) {
    waitingForConsent_ = false;
    if (paste->aborted()) return paste->failAborted("while the desktop asked for consent");
    AccessibilityPermission* access = environment_.accessibility.get();
    if (!access || access->isTrusted()) return waitForKeyboardAfterConsent(std::move(paste), 1);
    if (access->isOffered() && access->wasRefused()) {
        pasteRefused();
        return paste->fail();
    }
    if (!access->isOffered() || !access->isAsking() || stepsLeft <= 0) {
        pasteUnavailable("granted");
        return paste->fail();
    }
    waitingForConsent_ = true;
    // Once: a user who then clicks the sidebar keeps it.
    if (Workspace* workspace = environment_.workspace.get();
        !paste->questionActivated && workspace && panel_ && workspace->ownWindowHasKeyboard())
        paste->questionActivated = workspace->activateQuestionOver(panel_->windowId());
    timers().singleShot(pasteActivationStep, this, [this, paste, stepsLeft] { waitForConsent(paste, stepsLeft - 1); });
}

// One step of the wait for the keyboard to come back to the sidebar as the
// question's window closes. A compositor that hands it elsewhere (or a
// sidebar hidden meanwhile) ends the wait at its bound.
void SidebarManager::waitForKeyboardAfterConsent(std::shared_ptr<PendingPasteState> paste, int attempt) {
    waitingForConsent_ = true;
    timers().singleShot(pasteActivationStep, this, [this, paste, attempt] {
        waitingForConsent_ = false;
        if (paste->aborted()) return paste->failAborted("as the desktop's question closed");
        Workspace* workspace = environment_.workspace.get();
        const bool back = workspace && workspace->ownWindowHasKeyboard();
        if (!isVisible() || !workspace || back || attempt >= pasteKeyboardAfterConsentAttempts) {
            qCInfo(lcSidebarPaste) << "Paste at the cursor: consent given; the keyboard"
                                   << (back ? "came back to the sidebar" : "did not come back") << "after" << attempt
                                   << "checks";
            return hideThenPaste(paste);
        }
        waitForKeyboardAfterConsent(paste, attempt + 1);
    });
}

// One step of the wait for the compositor to take the keyboard from our
// windows (and give it to the window that had it) after the hide.
void SidebarManager::waitForKeyboardHandBack(std::shared_ptr<PendingPasteState> paste, int attempt) {
    timers().singleShot(pasteActivationStep, this, [this, paste, attempt] {
        if (paste->aborted()) return paste->failAborted("while our window had the keyboard");
        Workspace* workspace = environment_.workspace.get();
        if (workspace && !workspace->ownWindowHasKeyboard()) {
            qCInfo(lcSidebarPaste) << "Paste at the cursor: our windows let go of the keyboard after" << attempt
                                   << "checks";
            return finishPaste(paste);
        }
        if (attempt >= pasteActivationAttempts) {
            qCWarning(lcSidebarPaste) << "Paste given up: our window still had the keyboard after" << attempt
                                      << "checks";
            showPasteMessage(localized(
                QStringLiteral("Could not focus the destination app. Your clipboard is ready to paste with Ctrl+V.")));
            return paste->fail();
        }
        waitForKeyboardHandBack(paste, attempt + 1);
    });
}

void SidebarManager::finishPaste(std::shared_ptr<PendingPasteState> paste) {
    if (paste->aborted()) return paste->failAborted("before the keystroke");
    const std::int64_t now = environment_.pasteboard ? environment_.pasteboard->changeCount() : 0;
    if (now != paste->changeCount) {
        qCWarning(lcSidebarPaste) << "Paste given up: the clipboard changed before the keystroke, change count"
                                  << paste->changeCount << "now" << now;
        showPasteMessage(localized(QStringLiteral("Clipboard changed before paste. Please try again.")));
        return paste->fail();
    }
    // A keystroke the server did not take is no paste: the clip waits for Ctrl+V.
    const KeystrokeResult sent =
        environment_.keystrokes ? environment_.keystrokes->postPaste() : KeystrokeResult::notSent;
    if (sent != KeystrokeResult::sent) {
        qCWarning(lcSidebarPaste) << "Paste given up: the keystroke was not taken"
                                  << (environment_.keystrokes ? "by the X server" : "(no keystroke synthesizer)");
        showPasteMessage(unavailableMessage());
        return paste->fail();
    }
    paste->complete();
}

}  // namespace kavra
