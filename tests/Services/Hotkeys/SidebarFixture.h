/*
 * Joins a SidebarManager and an AppModel and records what they do when a test sends keys. A test
 * calls makeSidebarModel first, then usually showWith, and from there uses press and advance. What
 * comes out is collected in members: writes, syncs, commands and some counters. Flags such as
 * suggestionsShown work the other way and script the answers the manager gets. The nested port
 * classes refer back to the test and read those members at each call, so a test can change them at
 * any time.
 */
#pragma once

// A real model over a seeded plain store, the sidebar manager on fakes of
// the desktop (panel, workspace, key capture, trust, keystrokes, presses),
// a recorder of the sidebar command notifications and the virtual clock.

#include "ViewModels/CopyBackFixture.h"
#include "fakes/FakeAccessibilityPermission.h"
#include "fakes/FakeKeyCapture.h"
#include "fakes/FakeKeystrokeSynthesizer.h"
#include "fakes/FakePointerPressMonitor.h"
#include "fakes/FakeSearchEditor.h"
#include "fakes/FakeSidebarPanel.h"
#include "fakes/FakeSidebarPasteWriter.h"

#include "Platform/KeyCodes.h"
#include "Platform/NotificationCenter.h"
#include "Services/Hotkeys/SidebarCommands.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppModelSidebarPorts.h"

namespace kavra::test {

// Sets just the window and the process id; the other fields, the window key among them, keep their
// defaults.
inline RunningApplication sidebarTestApplication(std::uint32_t window, std::int64_t pid) {
    RunningApplication app;
    app.window = window;
    app.pid = pid;
    return app;
}

// Both text fields get the same string, so a test that needs them to differ has to set one
// afterwards.
inline SidebarKeyEvent keyPress(std::uint32_t keyCode, std::uint64_t flags = 0, const QString& text = {}) {
    SidebarKeyEvent event;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    event.characters = text;
    event.charactersIgnoringModifiers = text;
    return event;
}
// A letter key: its virtual key code from the keysym table.
inline SidebarKeyEvent letter(QChar c, std::uint64_t flags = 0) {
    // The key is looked up by the lower-case letter, since both cases share one key, while the
    // text keeps the case given: 'A' yields the key of 'a' with the text "A". A character without
    // a key code gets 0xFFFF.
    return keyPress(keys::keyCodeForKeysym(c.toLower().unicode()).value_or(0xFFFF), flags, QString(c));
}

class SidebarKeyTest : public CopyBackTest {
protected:
    // The observers go first because their callbacks write to members of this test. The model goes
    // before the manager because it was given a raw pointer to it; left to the default order, the
    // manager, a member of this class, would be destroyed before the model of the base class.
    ~SidebarKeyTest() override {
        for (const NotificationCenter::Token token : observers) NotificationCenter::shared().removeObserver(token);
        model.reset();
        manager.reset();
    }

    // The model pastes through this test's manager; every write it asks for
    // is recorded (and answered by the test) unless `realWrites`.
    AppModel& makeSidebarModel(bool realWrites = false) {
        SecurityModeManager::set(SecurityMode::plain);
        // Made before the model, whose options take a plain pointer to it. This test keeps the
        // ownership.
        manager = std::make_unique<SidebarManager>(&defaults());
        AppModelOptions given = options();
        // The manager's environment gets the same pasteboard, so both sides see one clipboard.
        given.pasteboard = pasteboard;
        given.sidebarPasting = manager.get();
        AppModel& opened = makeModel(std::move(given));
        EXPECT_NE(opened.store(), nullptr);
        // The target is in front and our own window is known before the manager is configured, so
        // a later show finds an application to paste into.
        workspace->setFrontmost(target);
        workspace->ownWindows.insert(ourWindow.window);
        manager->configure(ports(opened), environment());
        // Replaces the model's writer with one that keeps each request and completes nothing. The
        // stored callbacks let a test report the outcome when it wants to, which makes late or
        // failed writes possible.
        if (!realWrites) {
            auto writer = std::make_shared<FakeSidebarPasteWriter>();
            writer->onCopyClip = [this](AppModel::CopyClipRequest r) {
                writes.push_back({{r.item}, false, r.callbacks});
            };
            writer->onCopyClipAsPlainText = [this](AppModel::CopyPlainTextRequest r) {
                writes.push_back({{r.item}, true, r.callbacks});
            };
            // A write of several clips is recorded as plain text; the request has no separate
            // plain variant here.
            writer->onCopyMultipleClips = [this](AppModel::CopyMultipleClipsRequest r) {
                writes.push_back({r.items, true, r.callbacks});
            };
            opened.setSidebarPasteWriter(std::move(writer));
        }
        // The name is captured by value, since the loop variable is gone when a notification
        // arrives. Name and object are appended together, so the same index in both lists belongs
        // to one notification.
        for (const QString& name : recordedCommands)
            observers << NotificationCenter::shared().addObserver(name, [this, name](const QVariant& object) {
                commands << name;
                commandObjects << object;
            });
        return opened;
    }

    SidebarEnvironment environment() {
        // The lambdas for screens and pasteboard text read the members when called, so a test can
        // change them after the manager was configured.
        return SidebarEnvironment{
            .panelFactory =
                [this] {
                    // Ownership passes to the manager, and the raw pointer is kept so that tests
                    // can inspect and press the panel. It stays null until the manager first asks
                    // for a panel.
                    auto made = std::make_unique<FakeSidebarPanel>();
                    made->clock = clock.get();
                    panel = made.get();
                    return std::unique_ptr<SidebarPanel>(std::move(made));
                },
            .workspace = workspace,
            .keyCapture = capture,
            .accessibility = trust,
            .screens = [this] { return screens; },
            .mousePosition = [] { return QPoint(10, 10); },
            .showAccessibilityAlert = {},
            .pasteboard = pasteboard,
            .keystrokes = keystrokes,
            .pasteboardText = [this] { return clipboardText; },
            .pointerPresses = presses,
            .notifyDesktop = [this](const QString& message) { desktopNotices << message; },
        };
    }

    // The model's own pieces, except what the test plays itself: the queue's
    // paste, the selection hand-over (recorded), the suggestion list and the
    // history around a clip, and the preview.
    SidebarModelPorts ports(AppModel& opened) {
        // Starts from the real ports. Selection and paste are wrapped and still reach the model
        // for most calls; navigation and preview are replaced outright.
        SidebarModelPorts live = makeSidebarModelPorts(opened);
        live.selection = std::make_shared<RecordedSelection>(*this, live.selection);
        live.paste = std::make_shared<CountedQueuePaste>(*this, live.paste);
        live.navigation = std::make_shared<ScriptedNavigation>(*this);
        live.preview = std::make_shared<ScriptedPreview>(*this);
        return live;
    }

    class RecordedSelection final : public SidebarSelectionState {
    public:
        RecordedSelection(SidebarKeyTest& test, std::shared_ptr<SidebarSelectionState> live)
            : test_(test), live_(std::move(live)) {}
        bool hasExplicitSelection() const override { return live_->hasExplicitSelection(); }
        void setHasExplicitSelection(bool value) override { live_->setHasExplicitSelection(value); }
        bool hasSelectedIds() const override { return live_->hasSelectedIds(); }
        bool selectionInvalidated() const override { return live_->selectionInvalidated(); }
        bool searchBarFocused() const override { return live_->searchBarFocused(); }
        void setSearchBarFocused(bool value) override { live_->setSearchBarFocused(value); }
        // Recorded but not passed on: the model's selection does not follow, so a test sees
        // exactly what the manager asked for.
        void syncSelection(qint64 index, const QSet<std::int64_t>& ids) override {
            test_.syncs.push_back({index, ids});
        }

    private:
        SidebarKeyTest& test_;
        std::shared_ptr<SidebarSelectionState> live_;
    };

    class CountedQueuePaste final : public SidebarPasteHandBack {
    public:
        CountedQueuePaste(SidebarKeyTest& test, std::shared_ptr<SidebarPasteHandBack> live)
            : test_(test), live_(std::move(live)) {}
        void pasteAtCursor(SidebarPasteFormat format) override { live_->pasteAtCursor(format); }
        // Counted instead of run, so a queued paste does not start a real one.
        void pasteNextQueuedClip() override { ++test_.queuedPastes; }
        void cancelPendingAutomaticPaste() override { live_->cancelPendingAutomaticPaste(); }
        void showMessage(const QString& message) override { live_->showMessage(message); }

    private:
        SidebarKeyTest& test_;
        std::shared_ptr<SidebarPasteHandBack> live_;
    };

    class ScriptedNavigation final : public SidebarListNavigation {
    public:
        explicit ScriptedNavigation(SidebarKeyTest& test) : test_(test) {}
        // Ignores the direction and answers true while suggestions are shown, as if the list had
        // taken the key.
        bool moveAppSuggestionSelection(int) override { return test_.suggestionsShown; }
        bool acceptSelectedAppSuggestion() override {
            // The short circuit counts an acceptance only while suggestions are shown; the
            // comparison then merely turns the new count into true.
            return test_.suggestionsShown && ++test_.acceptedSuggestions > 0;
        }
        bool isShowingContext() const override { return test_.showingContext; }
        void exitContextHistory() override {
            // Clearing the flag makes the next isShowingContext answer false, as after a real
            // exit.
            test_.showingContext = false;
            ++test_.contextExits;
        }

    private:
        SidebarKeyTest& test_;
    };

    class ScriptedPreview final : public SidebarPreviewControl {
    public:
        explicit ScriptedPreview(SidebarKeyTest& test) : test_(test) {}
        bool isVisible() const override { return test_.previewVisible; }
        bool isKeyWindow() const override { return test_.previewKey; }
        bool isEditingField() const override { return false; }
        void dismiss() override {
            // Hides the preview but leaves previewKey as the test set it.
            test_.previewVisible = false;
            ++test_.previewDismissals;
        }

    private:
        SidebarKeyTest& test_;
    };

    // Seeds `texts` (the last is the newest, shown first), shows the sidebar
    // by the hot key and waits for its list.
    void showWith(const QStringList& texts) {
        for (const QString& text : texts) seeded << seedText(text);
        manager->toggleSidebarFromHotkey();
        // No time passes, but work that is already due runs, so the show gets under way before the
        // wait.
        clock->advance(std::chrono::milliseconds(0));
        // Waits for exactly as many rows as texts, so the store has to be empty beforehand. A
        // failed ASSERT leaves just this helper, not the calling test.
        ASSERT_TRUE(runUntil([&] { return shownCount() == texts.size(); }));
        // Drops what the show itself posted, so a test finds only the commands its own keys
        // caused.
        commands.clear();
        commandObjects.clear();
    }
    qsizetype shownCount() const { return model->sidebarResults().searchResults().size(); }
    // Row 0 is the newest clip: after showWith({"a", "b"}) it is "b".
    const ClipListItem& shown(qsizetype row) const { return model->sidebarResults().searchResults().at(row); }

    // Goes straight to the manager, past the key capture, and returns the manager's answer.
    bool press(const SidebarKeyEvent& event) { return manager->handleKey(event); }
    void advance(std::chrono::milliseconds by) { clock->advance(by); }

    // One requested write. It stays open until the test calls one of the callbacks.
    struct Write {
        QList<ClipListItem> items;
        bool plainText = false;
        AppModel::ClipboardWriteCallbacks callbacks;
    };
    struct Sync {
        qint64 index = 0;
        QSet<std::int64_t> ids;
    };

    // The application in front when the sidebar is shown, and so where a paste is meant to go.
    const RunningApplication target = sidebarTestApplication(0x400001, 4242);
    const RunningApplication ourWindow = sidebarTestApplication(0x200001, 1);
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<FakeKeyCapture> capture = std::make_shared<FakeKeyCapture>();
    std::shared_ptr<FakeAccessibilityPermission> trust = std::make_shared<FakeAccessibilityPermission>();
    // What the desktop was told while the sidebar could not show it.
    QStringList desktopNotices;
    std::shared_ptr<FakeKeystrokeSynthesizer> keystrokes = std::make_shared<FakeKeystrokeSynthesizer>();
    std::shared_ptr<FakePointerPressMonitor> presses = std::make_shared<FakePointerPressMonitor>();
    // Full area first, then the available one, 30 pixels shorter. The available height is the one
    // a docked panel fills.
    QList<SidebarScreen> screens = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050)}};
    // Not owned: valid only as long as the manager keeps the panel.
    FakeSidebarPanel* panel = nullptr;
    std::unique_ptr<SidebarManager> manager;
    QList<ClipListItem> seeded;
    QString clipboardText;

    std::vector<Write> writes;
    std::vector<Sync> syncs;
    int queuedPastes = 0;
    int acceptedSuggestions = 0;
    int contextExits = 0;
    int previewDismissals = 0;
    // Set by tests and read by the scripted ports at each call. Everything is off at the start, so
    // keys go to the list.
    bool suggestionsShown = false;
    bool previewVisible = false;
    bool previewKey = false;
    bool showingContext = false;

    // Just these notifications are recorded. A test interested in another one, such as the change
    // of layout, has to add its own observer.
    const QStringList recordedCommands = {
        sidebarCommand::sidebarMoveSelectionUp,
        sidebarCommand::sidebarMoveSelectionDown,
        sidebarCommand::sidebarMoveSelectionUpShift,
        sidebarCommand::sidebarMoveSelectionDownShift,
        sidebarCommand::sidebarMoveSelectionUpCmd,
        sidebarCommand::sidebarMoveSelectionDownCmd,
        sidebarCommand::sidebarTogglePreview,
        sidebarCommand::sidebarFocusSearchMoveToEnd,
        sidebarCommand::sidebarUnfocusSearch,
        sidebarCommand::sidebarSelectAllSearchText,
        sidebarCommand::sidebarCancelSearchSelectionAdjustment,
        sidebarCommand::sidebarSelectItem,
    };
    // Runs parallel to commandObjects, so the two have to be cleared together.
    QStringList commands;
    QVariantList commandObjects;
    QList<NotificationCenter::Token> observers;
};

}  // namespace kavra::test
