#include "Services/Hotkeys/SidebarManager.h"

#include "Platform/KeyCodes.h"
#include "Platform/NotificationCenter.h"
#include "Services/Hotkeys/SidebarCommands.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/PreviewPresenting.h"

#include <QVariantMap>

namespace kavra {

using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t chordMask = keys::superFlag | keys::altFlag | keys::ctrlFlag;

bool isReturnKey(std::uint32_t code) { return code == keys::keyReturn || code == keys::keyKeypadEnter; }

}  // namespace

// Steps that must not be seen by the key that started them run after the answer.
void SidebarManager::postDeferred(const QString& notification) {
    timers().singleShot(0ms, this, [notification] { NotificationCenter::shared().post(notification); });
}

bool SidebarManager::carryOverOrPass(const SidebarKeyEvent& event, std::uint64_t modifiers, bool searchFocused,
                                     AppModel& appModel) {
    if (!shouldTreatModifierCarryoverAsSearchInput(event, modifiers, appModel)) return false;
    return applySearchEditFallback(event, appModel, searchFocused);
}

void SidebarManager::syncSelection(AppModel& appModel, qint64 index, const QSet<std::int64_t>& ids) {
    if (hooks_.syncSidebarSelection)
        hooks_.syncSidebarSelection(index, ids);
    else
        appModel.syncSidebarSelection(index, ids);
}

bool SidebarManager::moveAppSuggestionSelection(ResultsController& results, int delta) {
    return hooks_.moveAppSuggestionSelection ? hooks_.moveAppSuggestionSelection(delta)
                                             : results.moveAppSuggestionSelection(delta);
}

bool SidebarManager::previewIsVisible() const {
    return hooks_.previewIsVisible ? hooks_.previewIsVisible() : PreviewPresenting::shared().isVisible();
}
bool SidebarManager::previewIsKeyWindow() const {
    return hooks_.previewIsKeyWindow ? hooks_.previewIsKeyWindow() : PreviewPresenting::shared().isKeyWindow();
}
bool SidebarManager::previewIsEditingField() const {
    return hooks_.previewIsEditingField ? hooks_.previewIsEditingField()
                                        : PreviewPresenting::shared().isEditingFieldEditor();
}
void SidebarManager::dismissPreview() {
    if (hooks_.dismissPreview)
        hooks_.dismissPreview();
    else
        PreviewPresenting::shared().dismiss();
}

bool SidebarManager::handleKey(const SidebarKeyEvent& event, AppModel& appModel) {
    const std::uint32_t code = event.keyCode;
    const std::uint64_t modifiers = event.modifierFlags & chordMask;
    const bool shift = (event.modifierFlags & keys::shiftFlag) != 0;
    const bool commandOnly = modifiers == keys::ctrlFlag;
    const bool upOrDown = code == keys::keyUp || code == keys::keyDown;

    // The locked sidebar shows only its unlock form, which has the focus and
    // takes every key but Escape itself: nothing is pasted or searched.
    if (!appModel.isUnlocked()) {
        if (code != keys::keyEscape || modifiers != 0) return false;
        sidebarSearchSelectAllArmed_ = false;
        if (previewIsVisible())
            dismissPreview();
        else
            hideSidebar(HideAnimation::animated, PendingPaste::cancel);
        return true;
    }

    ResultsController& results = appModel.sidebarResults();
    const bool focused = resolvedSearchBarFocused(appModel);
    const bool focusPending = pendingSearchFocus_.isPending() && !results.searchQuery().isEmpty();
    const bool selectionKey = isSearchSelectionKey(event);

    // 1. Ctrl chords.
    if (commandOnly && !upOrDown) {
        if (isReturnKey(code)) {
            // Held down it pastes once.
            if (!event.isRepeat) {
                if (hooks_.pasteNextQueuedClip)
                    hooks_.pasteNextQueuedClip();
                else
                    appModel.useNextQueuedClip(AppModel::QueuedClipUse::paste);
            }
            return true;
        }
        if (code == keys::keyA && (focused || focusPending)) {
            if (shouldTreatModifierCarryoverAsSearchInput(event, modifiers, appModel))
                return applySearchEditFallback(event, appModel, focused);
            sidebarSearchSelectAllArmed_ = true;
            if (!selectAllSearchTextInEditor()) postDeferred(sidebarCommand::sidebarSelectAllSearchText);
            return true;
        }
        if (code == keys::keyV && focused) {
            const bool mark = std::exchange(sidebarSearchSelectAllArmed_, false);
            const bool panelHasFocus = panel_ && panel_->isKey();
            if (captureState_ == SidebarKeyCaptureState::grab || !panelHasFocus)
                return applySearchPasteCommand(appModel, mark, true);
            return false;  // the focused field pastes by itself
        }
        if (code == keys::keyV && !focused && shouldTreatUnfocusedCommandVAsSearchPaste(appModel)) {
            const bool mark = std::exchange(sidebarSearchSelectAllArmed_, false);
            return applySearchPasteCommand(appModel, mark, false);
        }
        return carryOverOrPass(event, modifiers, focused, appModel);
    }
    // 2. Every other chord, arrows and Return included.
    if (modifiers != 0 && !commandOnly) return carryOverOrPass(event, modifiers, focused, appModel);

    // 3. From here no chord, or Ctrl with Up or Down.
    // 4. Escape: the preview, then the history around a clip, then the sidebar.
    if (code == keys::keyEscape) {
        sidebarSearchSelectAllArmed_ = false;
        if (previewIsVisible()) {
            dismissPreview();
        } else if (hooks_.isShowingContext ? hooks_.isShowingContext() : results.isShowingContext()) {
            timers().singleShot(0ms, this, [this, results = QPointer<ResultsController>(&results)] {
                if (hooks_.exitContextHistory)
                    hooks_.exitContextHistory();
                else if (results)
                    results->exitContextHistory();
            });
        } else {
            hideSidebar(HideAnimation::animated, PendingPaste::cancel);
        }
        return true;
    }

    // 5. Space toggles a visible preview unless the search takes it.
    bool typedSpace = false;
    if (code == keys::keySpace) {
        if (previewIsVisible() && !focused && !previewIsEditingField()) {
            sidebarSearchSelectAllArmed_ = false;
            postDeferred(sidebarCommand::sidebarTogglePreview);
            return true;
        }
        typedSpace = true;
    }

    // 6. The preview has the keyboard: its keys are its own.
    if (previewIsVisible() && previewIsKeyWindow()) {
        if (!isReturnKey(code) || previewIsEditingField()) return false;
    }

    // 7. Up.
    if (code == keys::keyUp) {
        sidebarSearchSelectAllArmed_ = false;
        if (focused && moveAppSuggestionSelection(results, -1)) return true;
        if (shift)
            NotificationCenter::shared().post(sidebarCommand::sidebarMoveSelectionUpShift);
        else if (commandOnly)
            NotificationCenter::shared().post(sidebarCommand::sidebarMoveSelectionUpCmd);
        else
            NotificationCenter::shared().post(sidebarCommand::sidebarMoveSelectionUp);
        return true;
    }

    // 8. Down, which may leave the search for the first row.
    if (code == keys::keyDown) {
        sidebarSearchSelectAllArmed_ = false;
        if (focused && moveAppSuggestionSelection(results, 1)) return true;
        const QList<ClipListItem>& shown = results.searchResults();
        if (shown.isEmpty()) return true;
        const bool plain = !shift && !commandOnly;
        const bool leaves = focused || (plain && !appModel.sidebarHasExplicitSelection() &&
                                        appModel.sidebarSelectedIds().isEmpty() && !results.searchQuery().isEmpty());
        if (leaves) {
            appModel.setSidebarSearchBarFocused(false);
            appModel.setSidebarHasExplicitSelection(true);
            NotificationCenter::shared().post(sidebarCommand::sidebarUnfocusSearch);
        }
        if (shift) {
            NotificationCenter::shared().post(sidebarCommand::sidebarMoveSelectionDownShift);
        } else if (commandOnly) {
            NotificationCenter::shared().post(sidebarCommand::sidebarMoveSelectionDownCmd);
        } else if (leaves) {
            syncSelection(appModel, 0, QSet<std::int64_t>{shown.first().id});
            NotificationCenter::shared().post(sidebarCommand::sidebarSelectItem,
                                              QVariantMap{{QStringLiteral("index"), 0},
                                                          {QStringLiteral("shift"), false},
                                                          {QStringLiteral("command"), false}});
        } else {
            NotificationCenter::shared().post(sidebarCommand::sidebarMoveSelectionDown);
        }
        return true;
    }

    // 9. Return pastes the cursor row, the first one when nothing was chosen.
    if (isReturnKey(code)) {
        sidebarSearchSelectAllArmed_ = false;
        if (focused && (hooks_.acceptSelectedAppSuggestion ? hooks_.acceptSelectedAppSuggestion()
                                                           : results.acceptSelectedAppSuggestion()))
            return true;
        if (!appModel.sidebarHasExplicitSelection() && appModel.sidebarSelectedIds().isEmpty()) {
            if (appModel.sidebarSelectionInvalidated() || !results.canActOnDisplayedResults()) return true;
            appModel.setSidebarHasExplicitSelection(true);
            syncSelection(appModel, 0, {});
        }
        appModel.sidebarPasteAtCursor(shift ? AppModel::SidebarPasteFormat::plainText
                                            : AppModel::SidebarPasteFormat::original);
        return true;
    }

    // Tab completes the application name being typed, as Return does.
    if (code == keys::keyTab && !shift && modifiers == 0 && focused &&
        (hooks_.acceptSelectedAppSuggestion ? hooks_.acceptSelectedAppSuggestion()
                                            : results.acceptSelectedAppSuggestion())) {
        sidebarSearchSelectAllArmed_ = false;
        return true;
    }

    // 10. The search field edits.
    if (focused && isSearchEditingKey(event)) {
        if (selectionKey) cancelSearchFocusHandoffProtection();
        return handleFocusedSearchKey(event, appModel);
    }

    // 11. List navigation: Space previews, typing starts a search.
    if (typedSpace) {
        sidebarSearchSelectAllArmed_ = false;
        postDeferred(sidebarCommand::sidebarTogglePreview);
        return true;
    }
    if (code == keys::keyDelete || code == keys::keyForwardDelete) {
        sidebarSearchSelectAllArmed_ = false;
        return applySearchEditFallback(event, appModel, false);
    }
    if (!searchInsertableText(event).isEmpty()) return applySearchEditFallback(event, appModel, false);
    return false;
}

}  // namespace kavra
