#pragma once

#include "Models/SidebarShortcut.h"
#include "Services/Hotkeys/SidebarPasteFormat.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kavra {

class TimerSource;

// What the sidebar manager asks of the application model, in the narrow
// pieces it uses, so that the manager never sees the model itself. The model
// side implements them (ViewModels/AppModelSidebarPorts); tests hand in
// fakes for some. Main thread.

// A sidebar session as the model keeps it: its clock, the vault's lock, the
// hiding preference, and the list reset at each show and released at each hide.
class SidebarSession {
public:
    virtual ~SidebarSession() = default;

    virtual TimerSource& timerSource() const = 0;
    virtual bool isUnlocked() const = 0;
    // `handler` runs at every lock and unlock while `context` lives.
    virtual QMetaObject::Connection observeLockChanges(QObject* context, std::function<void()> handler) = 0;
    // The "sidebarAutoHide" preference now.
    virtual bool autoHide() const = 0;
    virtual bool isUITestMode() const = 0;
    // An idle vault locks before anything of the history is shown.
    virtual void checkIdleTimeout() = 0;
    // The sidebar shows: its list searches the current store again with no
    // query, and nothing is focused, chosen or invalidated.
    virtual void resetForShow() = 0;
    // The sidebar is gone: its selection, focus and list with its query go.
    virtual void releaseAfterHide() = 0;
    // Whether the sidebar takes the keyboard, mirrored for the views.
    virtual void setKeyboardActive(bool active) = 0;
};

// The sidebar's selection and search focus as the model mirrors them.
class SidebarSelectionState {
public:
    virtual ~SidebarSelectionState() = default;

    // The cursor row counts as a chosen row.
    virtual bool hasExplicitSelection() const = 0;
    virtual void setHasExplicitSelection(bool value) = 0;
    // Rows of a multiple selection are chosen.
    virtual bool hasSelectedIds() const = 0;
    // The selection no longer refers to displayed rows.
    virtual bool selectionInvalidated() const = 0;
    virtual bool searchBarFocused() const = 0;
    virtual void setSearchBarFocused(bool value) = 0;
    // Hands the list's cursor row and multiple selection to the model.
    virtual void syncSelection(qint64 index, const QSet<std::int64_t>& selectedIds) = 0;
};

// What the sidebar hands back to the model to paste, and the texts of a
// paste that did not happen.
class SidebarPasteHandBack {
public:
    virtual ~SidebarPasteHandBack() = default;

    // The model's sidebar selection (Return).
    virtual void pasteAtCursor(SidebarPasteFormat format) = 0;
    // The paste queue's next clip (Ctrl+Return).
    virtual void pasteNextQueuedClip() = 0;
    // Drops a paste that has not reached the keystroke yet.
    virtual void cancelPendingAutomaticPaste() = 0;
    virtual void showMessage(const QString& message) = 0;
};

// The sidebar's search query and the rows it shows.
class SidebarSearchInput {
public:
    virtual ~SidebarSearchInput() = default;

    // As typed (not trimmed).
    virtual QString searchQuery() const = 0;
    virtual void setSearchQuery(const QString& query) = 0;
    // The first displayed row's event id; none while no row shows.
    virtual std::optional<std::int64_t> firstDisplayedId() const = 0;
    // The displayed rows belong to the current query and may be acted on.
    virtual bool canActOnDisplayedResults() const = 0;
    // The global shortcut in force, whose modifiers may still be held.
    virtual SidebarShortcut currentHotkey() const = 0;
};

// The list's own moves beyond its rows: the search's application
// suggestions and the history shown around one clip.
class SidebarListNavigation {
public:
    virtual ~SidebarListNavigation() = default;

    // True when a suggestion list took the key.
    virtual bool moveAppSuggestionSelection(int delta) = 0;
    virtual bool acceptSelectedAppSuggestion() = 0;
    virtual bool isShowingContext() const = 0;
    virtual void exitContextHistory() = 0;
};

// The floating preview as the sidebar's keys reach it.
class SidebarPreviewControl {
public:
    virtual ~SidebarPreviewControl() = default;

    virtual bool isVisible() const = 0;
    virtual bool isKeyWindow() const = 0;
    // A text field of the preview is being edited.
    virtual bool isEditingField() const = 0;
    virtual void dismiss() = 0;
};

// The pieces together. `owner` is the object whose life bounds them (the
// model): once it is gone the manager behaves as if never configured.
struct SidebarModelPorts {
    QPointer<QObject> owner;
    std::shared_ptr<SidebarSession> session;
    std::shared_ptr<SidebarSelectionState> selection;
    std::shared_ptr<SidebarPasteHandBack> paste;
    std::shared_ptr<SidebarSearchInput> search;
    std::shared_ptr<SidebarListNavigation> navigation;
    std::shared_ptr<SidebarPreviewControl> preview;

    bool isLive() const { return !owner.isNull(); }
};

}  // namespace kavra
