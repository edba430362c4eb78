// The sidebar's command notifications: selection, paste and preview, and
// the search focus. Posted inside the process only; no bridge exposes them.
#include "Views/SidebarRootView.h"

#include "Services/Hotkeys/SidebarCommands.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/ResultsController.h"
#include "ViewModels/SidebarViewModel.h"

#include <QVariantMap>

#include <optional>

namespace kavra {
namespace {

// An integer value of the user info; a Boolean or any other type counts as absent.
std::optional<qint64> integerValue(const QVariantMap& userInfo, const QString& key) {
    const auto found = userInfo.constFind(key);
    if (found == userInfo.constEnd()) return std::nullopt;
    switch (found->typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong: return found->toLongLong();
        default: return std::nullopt;
    }
}

// A Boolean value of the user info; false when absent or of another type.
bool booleanValue(const QVariantMap& userInfo, const QString& key) {
    const auto found = userInfo.constFind(key);
    return found != userInfo.constEnd() && found->typeId() == QMetaType::Bool && found->toBool();
}

// The row index a command names, when it lies inside the displayed rows.
std::optional<int> rowIndex(const QVariantMap& userInfo, const ResultsController& results) {
    const std::optional<qint64> index = integerValue(userInfo, QStringLiteral("index"));
    if (!index || *index < 0 || *index >= results.searchResults().size()) return std::nullopt;
    return static_cast<int>(*index);
}

}  // namespace

void SidebarRootView::listen(const QString& name, NotificationCenter::ObjectCallback callback) {
    observers_ << NotificationCenter::shared().addObserver(name, std::move(callback));
}

void SidebarRootView::applySelectionListeners() {
    namespace command = sidebarCommand;
    const auto move = [this](int delta, SelectionModifier modifier) {
        return [this, delta, modifier](const QVariant&) { viewModel_->moveSelection(delta, modifier); };
    };
    listen(command::sidebarMoveSelectionUp, move(-1, SelectionModifier::none));
    listen(command::sidebarMoveSelectionDown, move(+1, SelectionModifier::none));
    listen(command::sidebarMoveSelectionUpShift, move(-1, SelectionModifier::shift));
    listen(command::sidebarMoveSelectionDownShift, move(+1, SelectionModifier::shift));
    listen(command::sidebarMoveSelectionUpCmd, move(-1, SelectionModifier::command));
    listen(command::sidebarMoveSelectionDownCmd, move(+1, SelectionModifier::command));
    listen(command::sidebarSelectItem, [this](const QVariant& object) {
        const QVariantMap userInfo = object.toMap();
        const std::optional<int> index = rowIndex(userInfo, sidebarResults_);
        if (!index) return;
        viewModel_->selectItem(*index, selectionModifier(booleanValue(userInfo, QStringLiteral("shift")),
                                                         booleanValue(userInfo, QStringLiteral("command"))));
    });
    listen(command::sidebarSyncSimulatedSelection, [this](const QVariant& object) { syncSimulatedSelection(object); });
    listen(command::sidebarPasteSelected, [this](const QVariant&) { viewModel_->pasteSelected(); });
    listen(command::sidebarPasteSelectedPlainText, [this](const QVariant&) { viewModel_->pasteSelectedPlainText(); });
    listen(command::sidebarTogglePreview, [this](const QVariant&) { viewModel_->togglePreview(); });
}

void SidebarRootView::applyNavigationListeners() {
    namespace command = sidebarCommand;
    listen(command::sidebarUnfocusSearch, [this](const QVariant&) { unfocusSearch(); });
    listen(command::sidebarFocusSearch, [this](const QVariant&) { focusSearch(); });
    listen(command::sidebarFocusSearchMoveToEnd, [this](const QVariant&) { focusSearchMoveToEnd(); });
    listen(command::sidebarResetToNavigationMode, [this](const QVariant&) { viewModel_->resetToNavigationMode(); });
    listen(command::sidebarSelectAllSearchText, [this](const QVariant&) { selectAllSearchText(); });
    listen(command::sidebarCancelSearchSelectionAdjustment,
           [this](const QVariant&) { cancelSearchSelectionAdjustments(); });
}

// One row selected and chosen directly, without the model's operations: the
// anchor, the cursor's event, the identity token, the invalidated flag and
// the field's real focus stay as they are.
void SidebarRootView::syncSimulatedSelection(const QVariant& userInfo) {
    const std::optional<int> index = rowIndex(userInfo.toMap(), sidebarResults_);
    if (!index) return;
    const QSet<std::int64_t> ids{sidebarResults_.searchResults()[*index].id};
    // Not scrolled to: cleared before the cursor moves.
    viewModel_->setScrollToSelection(false);
    viewModel_->setSelectedIndex(*index);
    viewModel_->setSelectedIds(ids);
    model_.setSidebarSearchBarFocused(false);
    model_.setSidebarHasExplicitSelection(true);
    model_.syncSidebarSelection(*index, ids);
}

}  // namespace kavra
