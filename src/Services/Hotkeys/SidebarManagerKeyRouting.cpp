#include "Services/Hotkeys/SidebarManager.h"

#include "Platform/KeyCodes.h"
#include "Platform/NotificationCenter.h"
#include "Services/Hotkeys/SidebarCommands.h"

#include <QVariantMap>

namespace kavra {

using namespace std::chrono_literals;

namespace {

bool isReturnKey(std::uint32_t code) { return code == keys::keyReturn || code == keys::keyKeypadEnter; }

}  // namespace

// Steps that must not be seen by the key that started them run after the answer.
void SidebarManager::postDeferred(const QString& notification) {
    timers().singleShot(0ms, this, [notification] { NotificationCenter::shared().post(notification); });
}

bool SidebarManager::carryOverOrPass(const SidebarKeyEvent& event, std::uint64_t modifiers, bool searchFocused) {
    if (!shouldTreatModifierCarryoverAsSearchInput(event, modifiers)) return false;
    return applySearchEditFallback(event, searchFocused);
}

bool SidebarManager::handleKey(const SidebarKeyEvent& event) {
    if (!model_.isLive()) return false;
    SidebarSelectionState& selection = *model_.selection;
    SidebarSearchInput& search = *model_.search;
    SidebarListNavigation& navigation = *model_.navigation;
    SidebarPreviewControl& preview = *model_.preview;
    const std::uint32_t code = event.keyCode;
    const std::uint64_t modifiers = event.modifierFlags & keys::chordMask;
    const bool shift = (event.modifierFlags & keys::shiftFlag) != 0;
    const bool commandOnly = modifiers == keys::ctrlFlag;
    const bool upOrDown = code == keys::keyUp || code == keys::keyDown;

    // The locked sidebar shows only its unlock form, which has the focus and
    // takes every key but Escape itself: nothing is pasted or searched.
    if (!model_.session->isUnlocked()) {
        if (code != keys::keyEscape || modifiers != 0) return false;
        sidebarSearchSelectAllArmed_ = false;
        if (preview.isVisible())
            preview.dismiss();
        else
            hideSidebar(HideAnimation::animated, PendingPaste::cancel);
        return true;
    }

    const bool focused = resolvedSearchBarFocused();
    if (focused) searchFocusRequested_ = false;  // the field has taken it
    const bool focusPending = pendingSearchFocus_.isPending() && !search.searchQuery().isEmpty();
    const bool selectionKey = isSearchSelectionKey(event);

    // 1. Ctrl chords.
    if (commandOnly && !upOrDown) {
        if (isReturnKey(code)) {
            // Held down it pastes once.
            if (!event.isRepeat) model_.paste->pasteNextQueuedClip();
            return true;
        }
        if (code == keys::keyA && (focused || focusPending)) {
            if (shouldTreatModifierCarryoverAsSearchInput(event, modifiers))
                return applySearchEditFallback(event, focused);
            sidebarSearchSelectAllArmed_ = true;
            if (!selectAllSearchTextInEditor()) postDeferred(sidebarCommand::sidebarSelectAllSearchText);
            return true;
        }
        if (code == keys::keyV && focused) {
            const bool mark = std::exchange(sidebarSearchSelectAllArmed_, false);
            const bool panelHasFocus = panel_ && panel_->isKey();
            if (captureState_ == SidebarKeyCaptureState::grab || !panelHasFocus)
                return applySearchPasteCommand(mark, true);
            return false;  // the focused field pastes by itself
        }
        if (code == keys::keyV && !focused && shouldTreatUnfocusedCommandVAsSearchPaste()) {
            const bool mark = std::exchange(sidebarSearchSelectAllArmed_, false);
            return applySearchPasteCommand(mark, false);
        }
        return carryOverOrPass(event, modifiers, focused);
    }
    // 2. Every other chord, arrows and Return included.
    if (modifiers != 0 && !commandOnly) return carryOverOrPass(event, modifiers, focused);

    // 3. From here no chord, or Ctrl with Up or Down.
    // 4. Escape: the preview, then the history around a clip, then the sidebar.
    if (code == keys::keyEscape) {
        sidebarSearchSelectAllArmed_ = false;
        if (preview.isVisible()) {
            preview.dismiss();
        } else if (navigation.isShowingContext()) {
            timers().singleShot(0ms, this, [this] {
                if (model_.isLive()) model_.navigation->exitContextHistory();
            });
        } else {
            hideSidebar(HideAnimation::animated, PendingPaste::cancel);
        }
        return true;
    }

    // 5. Space toggles a visible preview unless the search takes it. A search
    // begun by typing in the list takes it while its field is still on the
    // way to the focus: the space belongs between the words typed around it.
    bool typedSpace = false;
    bool searchSpace = false;
    if (code == keys::keySpace) {
        searchSpace = !focused && isSearchFocusArriving();
        if (preview.isVisible() && !focused && !searchSpace && !preview.isEditingField()) {
            sidebarSearchSelectAllArmed_ = false;
            postDeferred(sidebarCommand::sidebarTogglePreview);
            return true;
        }
        typedSpace = true;
    }

    // 6. The preview has the keyboard: its keys are its own.
    if (preview.isVisible() && preview.isKeyWindow()) {
        if (!isReturnKey(code) || preview.isEditingField()) return false;
    }

    // 7. Up.
    if (code == keys::keyUp) {
        sidebarSearchSelectAllArmed_ = false;
        if (focused && navigation.moveAppSuggestionSelection(-1)) return true;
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
        if (focused && navigation.moveAppSuggestionSelection(1)) return true;
        const std::optional<std::int64_t> firstShown = search.firstDisplayedId();
        if (!firstShown) return true;
        const bool plain = !shift && !commandOnly;
        const bool leaves = focused || (plain && !selection.hasExplicitSelection() && !selection.hasSelectedIds() &&
                                        !search.searchQuery().isEmpty());
        if (leaves) {
            selection.setSearchBarFocused(false);
            selection.setHasExplicitSelection(true);
            NotificationCenter::shared().post(sidebarCommand::sidebarUnfocusSearch);
        }
        if (shift) {
            NotificationCenter::shared().post(sidebarCommand::sidebarMoveSelectionDownShift);
        } else if (commandOnly) {
            NotificationCenter::shared().post(sidebarCommand::sidebarMoveSelectionDownCmd);
        } else if (leaves) {
            selection.syncSelection(0, QSet<std::int64_t>{*firstShown});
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
        if (focused && navigation.acceptSelectedAppSuggestion()) return true;
        if (!selection.hasExplicitSelection() && !selection.hasSelectedIds()) {
            if (selection.selectionInvalidated() || !search.canActOnDisplayedResults()) return true;
            selection.setHasExplicitSelection(true);
            selection.syncSelection(0, {});
        }
        model_.paste->pasteAtCursor(shift ? SidebarPasteFormat::plainText : SidebarPasteFormat::original);
        return true;
    }

    // Tab completes the application name being typed, as Return does.
    if (code == keys::keyTab && !shift && modifiers == 0 && focused && navigation.acceptSelectedAppSuggestion()) {
        sidebarSearchSelectAllArmed_ = false;
        return true;
    }

    // 10. The search field edits.
    if (focused && isSearchEditingKey(event)) {
        if (selectionKey) cancelSearchFocusHandoffProtection();
        return handleFocusedSearchKey(event);
    }

    // 11. List navigation: Space previews, typing starts a search.
    if (searchSpace) return applySearchEditFallback(event, false);
    if (typedSpace) {
        sidebarSearchSelectAllArmed_ = false;
        postDeferred(sidebarCommand::sidebarTogglePreview);
        return true;
    }
    if (code == keys::keyDelete || code == keys::keyForwardDelete) {
        sidebarSearchSelectAllArmed_ = false;
        return applySearchEditFallback(event, false);
    }
    if (!searchInsertableText(event).isEmpty()) return applySearchEditFallback(event, false);
    return false;
}

}  // namespace kavra
