#include "Services/Hotkeys/SidebarManager.h"

#include "Platform/KeyCodes.h"
#include "Platform/NotificationCenter.h"
#include "Services/Hotkeys/SidebarCommands.h"

namespace kavra {

namespace {

bool isOneOf(std::uint32_t code, std::initializer_list<std::uint32_t> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}
bool isDeleteKey(std::uint32_t code) { return code == keys::keyDelete || code == keys::keyForwardDelete; }
bool isCaretKey(std::uint32_t code) {
    return isOneOf(code, {keys::keyHome, keys::keyEnd, keys::keyLeft, keys::keyRight});
}

}  // namespace

// --- Key classification ---

// X keyboards give control characters for Ctrl+letter; the unmodified text
// is then the key's own, as it is for a key without any text.
QString SidebarManager::searchInputCharacters(const SidebarKeyEvent& event) {
    auto insertable = [](const QString& text) {
        for (const QChar c : text)
            if (!c.isNull() && c.category() != QChar::Other_Control &&
                !(c.unicode() >= 0xF700 && c.unicode() <= 0xF8FF))
                return true;
        return false;
    };
    if (!event.characters.isEmpty() && insertable(event.characters)) return event.characters;
    if (!event.charactersIgnoringModifiers.isEmpty()) return event.charactersIgnoringModifiers;
    return event.characters;
}

QString SidebarManager::searchInsertableText(const SidebarKeyEvent& event) {
    QString text;
    for (const QChar c : searchInputCharacters(event)) {
        if (c.category() == QChar::Other_Control) continue;
        if (c.unicode() >= 0xF700 && c.unicode() <= 0xF8FF) continue;  // function-key range
        text += c;
    }
    return text;
}

bool SidebarManager::isPrintableSearchInput(const SidebarKeyEvent& event) {
    return !searchInsertableText(event).isEmpty();
}

bool SidebarManager::isSearchEditingKey(const SidebarKeyEvent& event) {
    return isCaretKey(event.keyCode) || isDeleteKey(event.keyCode) || event.keyCode == keys::keySpace ||
           isPrintableSearchInput(event);
}

bool SidebarManager::isSearchSelectionKey(const SidebarKeyEvent& event) {
    return (event.modifierFlags & keys::shiftFlag) != 0 && isCaretKey(event.keyCode);
}

bool SidebarManager::isSearchMutationKey(const SidebarKeyEvent& event) {
    return isDeleteKey(event.keyCode) || isPrintableSearchInput(event);
}

// --- Focus ---

SidebarSearchEditor* SidebarManager::searchEditor() const { return panel_ ? panel_->searchEditor() : nullptr; }

// The panel took the focus (the secure path) and its field gets the keys itself.
bool SidebarManager::systemHandlesSearchField() const {
    return captureState_ == SidebarKeyCaptureState::focusedPanelMonitor && panel_ && panel_->isKey();
}

bool SidebarManager::resolvedSearchBarFocused() const {
    const SidebarSelectionState& selection = *model_.selection;
    if (selection.hasExplicitSelection() || selection.hasSelectedIds()) return false;
    if (selection.searchBarFocused()) return true;
    return isVisible() && searchEditor() != nullptr;
}

// --- Carry-over of the hot key's modifiers ---

bool SidebarManager::shouldTreatModifierCarryoverAsSearchInput(const SidebarKeyEvent& event, std::uint64_t modifiers) {
    if (!hotkeyModifierCarryoverDeadline_) return false;
    if (timers().monotonicMillis() >= *hotkeyModifierCarryoverDeadline_) {
        hotkeyModifierCarryoverDeadline_.reset();
        return false;
    }
    if (modifiers & keys::superFlag) return false;
    if (modifiers == 0 || (modifiers & ~(keys::altFlag | keys::ctrlFlag)) != 0) return false;
    const SidebarShortcut shortcut = model_.search->currentHotkey();
    if ((shortcut.modifiersRawValue & keys::chordMask) != modifiers || shortcut.keyCode == event.keyCode) return false;
    if (!isPrintableSearchInput(event)) return false;
    hotkeyModifierCarryoverDeadline_.reset();  // used once
    return true;
}

// --- Editing the query itself ---

bool SidebarManager::applySearchEditFallback(const SidebarKeyEvent& event, bool searchBarFocused) {
    SidebarSearchInput& search = *model_.search;
    const bool mark = std::exchange(sidebarSearchSelectAllArmed_, false);
    QString query = search.searchQuery();
    if (isDeleteKey(event.keyCode)) {
        // No caret here: both deletes take from the end.
        if (mark)
            query.clear();
        else if (!query.isEmpty())
            query.chop(1);
    } else {
        const QString text = searchInsertableText(event);
        if (text.isEmpty()) return true;
        query = mark ? text : query + text;
    }
    if (query != search.searchQuery()) search.setSearchQuery(query);
    if (!searchBarFocused) scheduleDeferredSearchFocus();
    return true;
}

// --- The deferred focus and its hand-off window ---

void SidebarManager::scheduleDeferredSearchFocus() {
    cancelPendingSearchFocus();
    searchFocusHandoffDeadline_ = timers().monotonicMillis() + searchFocusHandoff.count();
    pendingSearchFocus_ = timers().singleShot(searchFocusDelay, this, [this] {
        if (!isVisible()) return;
        pendingSearchFocus_ = TimerHandle();
        searchFocusRequested_ = true;
        NotificationCenter::shared().post(sidebarCommand::sidebarFocusSearchMoveToEnd);
    });
}

void SidebarManager::cancelPendingSearchFocus() {
    pendingSearchFocus_.cancel();
    pendingSearchFocus_ = TimerHandle();
}

void SidebarManager::cancelSearchFocusHandoffProtection() {
    searchFocusHandoffDeadline_.reset();
    cancelPendingSearchFocus();
    NotificationCenter::shared().post(sidebarCommand::sidebarCancelSearchSelectionAdjustment);
}

bool SidebarManager::isSearchFocusHandoffActive() {
    if (!searchFocusHandoffDeadline_) return false;
    if (timers().monotonicMillis() < *searchFocusHandoffDeadline_) {
        const SidebarSearchEditor* editor = searchEditor();
        if (!editor || editor->selectionLength() > 0) return true;
    }
    // Expired, or the field shows a plain caret: the hand-off is over.
    searchFocusHandoffDeadline_.reset();
    return false;
}

// Typing in the list has begun a search whose field is still on its way to
// the focus: the move is scheduled, or asked of the view and not yet taken
// (keys queued behind a busy main thread come in before the view answers).
bool SidebarManager::isSearchFocusArriving() {
    if (model_.search->searchQuery().isEmpty()) return false;
    if (pendingSearchFocus_.isPending()) return true;
    if (!searchFocusRequested_) return false;
    if (!searchFocusHandoffDeadline_ || timers().monotonicMillis() >= *searchFocusHandoffDeadline_)
        searchFocusRequested_ = false;
    return searchFocusRequested_;
}

// Taking the focus selected the field's whole text from the start.
bool SidebarManager::hasStaleSearchFocusSelection() const {
    const SidebarSearchEditor* editor = searchEditor();
    return editor && editor->selectionStart() == 0 && editor->selectionLength() > 0;
}

bool SidebarManager::shouldProtectSearchMutationDuringFocusHandoff(const SidebarKeyEvent& event) {
    if (!isSearchMutationKey(event) || sidebarSearchSelectAllArmed_ || !isSearchFocusHandoffActive()) return false;
    if (!searchEditor() || hasStaleSearchFocusSelection()) return true;
    searchFocusHandoffDeadline_.reset();
    return false;
}

bool SidebarManager::applySearchEditDuringFocusHandoff(const SidebarKeyEvent& event) {
    const bool consumed = applySearchEditFallback(event, true);
    collapseSearchEditorSelectionToEndIfPossible();
    return consumed;
}

void SidebarManager::collapseSearchEditorSelectionToEndIfPossible() {
    if (SidebarSearchEditor* editor = searchEditor()) editor->setSelection(int(editor->text().size()), 0);
}

// --- Editing the field editor ---

bool SidebarManager::applySearchEditInEditorIfPossible(const SidebarKeyEvent& event) {
    SidebarSearchEditor* editor = searchEditor();
    if (!editor) return false;  // a responder-chain action without an editor has no taker here
    if (isCaretKey(event.keyCode) || isDeleteKey(event.keyCode)) {
        editor->interpretKey(event);
    } else {
        if (!isPrintableSearchInput(event)) return false;
        editor->insert(searchInsertableText(event));
    }
    syncSearchQueryFromEditor();
    return true;
}

bool SidebarManager::handleSearchEditingCommandInEditor(const SidebarKeyEvent& event) {
    SidebarSearchEditor* editor = searchEditor();
    if (!editor || !(isCaretKey(event.keyCode) || isDeleteKey(event.keyCode))) return false;
    editor->interpretKey(event);
    syncSearchQueryFromEditor();
    return true;
}

// The query follows the field, never the other way round here.
void SidebarManager::syncSearchQueryFromEditor() {
    const SidebarSearchEditor* editor = searchEditor();
    if (!editor) return;
    SidebarSearchInput& search = *model_.search;
    if (editor->text() != search.searchQuery()) search.setSearchQuery(editor->text());
}

bool SidebarManager::selectAllSearchTextInEditor() {
    SidebarSearchEditor* editor = searchEditor();
    if (!editor) return false;
    editor->setSelection(0, int(editor->text().size()));
    return true;
}

// Under the keyboard grab the panel never takes the focus: the key is handed
// to its focus widget as if typed there.
bool SidebarManager::forwardSearchEditingEventToPanel(const SidebarKeyEvent& event) {
    return panel_ && panel_->sendKeyEvent(event);
}

// --- Ctrl+V into the search ---

bool SidebarManager::shouldTreatUnfocusedCommandVAsSearchPaste() const {
    if (!model_.session->isUnlocked() || !keyboardActive_) return false;
    const SidebarPreviewControl& preview = *model_.preview;
    if (preview.isVisible() && preview.isKeyWindow() && preview.isEditingField()) return false;
    return searchEditor() == nullptr;
}

bool SidebarManager::applySearchPasteCommand(bool replaceSelection, bool searchBarFocused) {
    // Never from the clipboard into the search of a locked sidebar.
    if (!model_.session->isUnlocked()) return true;
    const QString text = environment_.pasteboardText ? environment_.pasteboardText() : QString();
    if (SidebarSearchEditor* editor = searchEditor()) {
        editor->insert(text);
        syncSearchQueryFromEditor();
    } else {
        SidebarSearchInput& search = *model_.search;
        search.setSearchQuery(replaceSelection ? text : search.searchQuery() + text);
    }
    if (!searchBarFocused) scheduleDeferredSearchFocus();
    return true;
}

// --- The focused field's keys ---

bool SidebarManager::handleFocusedSearchKey(const SidebarKeyEvent& event) {
    if (shouldProtectSearchMutationDuringFocusHandoff(event)) return applySearchEditDuringFocusHandoff(event);
    if (sidebarSearchSelectAllArmed_ && isSearchMutationKey(event)) return applySearchEditFallback(event, true);
    sidebarSearchSelectAllArmed_ = false;
    const bool systemHandles = systemHandlesSearchField();
    if (!systemHandles && applySearchEditInEditorIfPossible(event)) return true;
    if (isPrintableSearchInput(event)) {
        if (systemHandles) return false;
        return applySearchEditFallback(event, true);
    }
    if (systemHandles) return false;
    if (handleSearchEditingCommandInEditor(event)) return true;
    if (forwardSearchEditingEventToPanel(event)) return true;
    return applySearchEditFallback(event, true);
}

// --- Show and hide ---

void SidebarManager::resetSearchInputForShow() {
    searchFocusRequested_ = false;
    sidebarSearchSelectAllArmed_ = false;
    searchFocusHandoffDeadline_.reset();
    cancelPendingSearchFocus();
    hotkeyModifierCarryoverDeadline_ = timers().monotonicMillis() + hotkeyModifierCarryover.count();
}

void SidebarManager::resetSearchInputForHide() {
    searchFocusRequested_ = false;
    hotkeyModifierCarryoverDeadline_.reset();
    searchFocusHandoffDeadline_.reset();
    cancelPendingSearchFocus();
}

}  // namespace kavra
