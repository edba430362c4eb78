/*
 * Lets the sidebar work on the model through six small interfaces, bundled by
 * makeSidebarModelPorts. The adapters keep no state of their own: each call is forwarded when it
 * is made, so the sidebar reads the model's current values and its writes are seen at once by the
 * model's paste code. Five of them reach the model or its sidebar results, and the sixth reaches
 * the shared preview. Only resetForShow does several steps whose order matters.
 */
#include "ViewModels/AppModelSidebarPorts.h"

#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/PreviewPresenting.h"
#include "ViewModels/ResultsController.h"
#include "ViewModels/VaultLock.h"

namespace kavra {
namespace {

// Covers what the sidebar needs around a showing: the clock, the lock state, the settings, and the
// reset and release of the list.
class ModelSidebarSession final : public SidebarSession {
public:
    explicit ModelSidebarSession(AppModel& model) : model_(model) {}

    TimerSource& timerSource() const override { return model_.timerSource(); }
    bool isUnlocked() const override { return model_.isUnlocked(); }
    // Qt drops the connection when `context` is destroyed, so the handler may use what lives as
    // long as the context. The returned connection lets the caller end it sooner.
    QMetaObject::Connection observeLockChanges(QObject* context, std::function<void()> handler) override {
        return QObject::connect(&model_.vaultLock(), &VaultLock::isUnlockedChanged, context, std::move(handler));
    }
    bool autoHide() const override { return model_.sidebarAutoHide(); }
    bool isUITestMode() const override { return model_.isUITestMode(); }
    void checkIdleTimeout() override { model_.checkIdleTimeout(); }
    // Gives each showing a fresh list, with every kind of clip and no query, whatever the last
    // showing left behind.
    void resetForShow() override {
        ResultsController& results = model_.sidebarResults();
        results.setFilterMode(ClipFilterMode::all);
        results.setUnlocked(model_.isUnlocked());
        // The store is attached again only when the list is behind the model: a list at generation
        // 3 under a model at 4 gets the new store, while equal generations keep the one it has.
        if (results.storeGeneration() != model_.clipboardStoreGeneration())
            results.setStore(model_.store(), model_.clipboardStoreGeneration());
        results.setSearchQuery(QString());
        // Comes after the filter, lock state, store and query are set, so this search runs with
        // all four.
        results.performSearch();

        // With no explicit selection, and no ids selected, a paste finds no target until a row is
        // chosen. The invalidated flag is cleared because sidebarPasteAtCursor refuses every paste
        // while it is set.
        model_.setSidebarSearchBarFocused(false);
        model_.setSidebarHasExplicitSelection(false);
        model_.setSidebarSelectionInvalidated(false);
    }
    void releaseAfterHide() override { model_.releaseHiddenSidebarResults(); }
    void setKeyboardActive(bool active) override { model_.setSidebarKeyboardActive(active); }

private:
    AppModel& model_;
};

// Reads and writes the same selection fields the model's paste uses, so a change made here decides
// what the next paste takes.
class ModelSidebarSelection final : public SidebarSelectionState {
public:
    explicit ModelSidebarSelection(AppModel& model) : model_(model) {}

    bool hasExplicitSelection() const override { return model_.sidebarHasExplicitSelection(); }
    void setHasExplicitSelection(bool value) override { model_.setSidebarHasExplicitSelection(value); }
    // Tells of the id set alone: a current row known only by its index or event id gives false
    // here.
    bool hasSelectedIds() const override { return !model_.sidebarSelectedIds().isEmpty(); }
    bool selectionInvalidated() const override { return model_.sidebarSelectionInvalidated(); }
    bool searchBarFocused() const override { return model_.sidebarSearchBarFocused(); }
    void setSearchBarFocused(bool value) override { model_.setSidebarSearchBarFocused(value); }
    // The model looks up the index in the rows shown at this moment to find the event id, so call
    // this after the rows have changed, not before. An index outside the rows leaves no event id.
    void syncSelection(qint64 index, const QSet<std::int64_t>& selectedIds) override {
        model_.syncSidebarSelection(index, selectedIds);
    }

private:
    AppModel& model_;
};

// Hands actions back to the model. Nothing is returned, so a paste the model refuses looks the
// same to the caller as one it started.
class ModelSidebarPasteHandBack final : public SidebarPasteHandBack {
public:
    explicit ModelSidebarPasteHandBack(AppModel& model) : model_(model) {}

    // Only the format is passed on; the repeat guard takes the default of the model's declaration.
    void pasteAtCursor(SidebarPasteFormat format) override { model_.sidebarPasteAtCursor(format); }
    void pasteNextQueuedClip() override { model_.useNextQueuedClip(AppModel::QueuedClipUse::paste); }
    void cancelPendingAutomaticPaste() override { model_.cancelPendingAutomaticPaste(); }
    void showMessage(const QString& message) override { model_.showTransientError(message); }

private:
    AppModel& model_;
};

class ModelSidebarSearchInput final : public SidebarSearchInput {
public:
    explicit ModelSidebarSearchInput(AppModel& model) : model_(model) {}

    QString searchQuery() const override { return model_.sidebarResults().searchQuery(); }
    void setSearchQuery(const QString& query) override { model_.sidebarResults().setSearchQuery(query); }
    // An empty list gives no id, as first() must not be called on one.
    std::optional<std::int64_t> firstDisplayedId() const override {
        const QList<ClipListItem>& shown = model_.sidebarResults().searchResults();
        if (shown.isEmpty()) return std::nullopt;
        return shown.first().id;
    }
    bool canActOnDisplayedResults() const override { return model_.sidebarResults().canActOnDisplayedResults(); }
    SidebarShortcut currentHotkey() const override {
        // Without a manager the default shortcut is reported, so the caller has one to show or
        // compare in either case.
        const auto& hotkeys = model_.hotkeyManager();
        return hotkeys ? hotkeys->currentShortcut() : SidebarShortcut::defaultShortcut();
    }

private:
    AppModel& model_;
};

// The suggestion calls pass the controller's answer through unchanged; nothing is decided here.
class ModelSidebarListNavigation final : public SidebarListNavigation {
public:
    explicit ModelSidebarListNavigation(AppModel& model) : model_(model) {}

    bool moveAppSuggestionSelection(int delta) override {
        return model_.sidebarResults().moveAppSuggestionSelection(delta);
    }
    bool acceptSelectedAppSuggestion() override { return model_.sidebarResults().acceptSelectedAppSuggestion(); }
    bool isShowingContext() const override { return model_.sidebarResults().isShowingContext(); }
    void exitContextHistory() override { model_.sidebarResults().exitContextHistory(); }

private:
    AppModel& model_;
};

// The process's floating preview, whoever installed it.
class SharedSidebarPreview final : public SidebarPreviewControl {
public:
    // The presenter is fetched anew on each call and not kept, so one installed after these ports
    // were made is used too.
    bool isVisible() const override { return PreviewPresenting::shared().isVisible(); }
    bool isKeyWindow() const override { return PreviewPresenting::shared().isKeyWindow(); }
    bool isEditingField() const override { return PreviewPresenting::shared().isEditingFieldEditor(); }
    void dismiss() override { PreviewPresenting::shared().dismiss(); }
};

}  // namespace

// The shared pointers keep the adapters alive, not the model. `owner` is what tells the user of
// the bundle that the references inside them have ended.
SidebarModelPorts makeSidebarModelPorts(AppModel& model) {
    return SidebarModelPorts{
        .owner = &model,
        .session = std::make_shared<ModelSidebarSession>(model),
        .selection = std::make_shared<ModelSidebarSelection>(model),
        .paste = std::make_shared<ModelSidebarPasteHandBack>(model),
        .search = std::make_shared<ModelSidebarSearchInput>(model),
        .navigation = std::make_shared<ModelSidebarListNavigation>(model),
        .preview = std::make_shared<SharedSidebarPreview>(),
    };
}

}  // namespace kavra
