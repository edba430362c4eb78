// The history list in the main window's list area, and the main window's
// keyboard navigation over it.
#include "ViewModels/AppModel.h"
#include "ViewModels/ResultsController.h"
#include "Views/Components/HistoryContentArea.h"
#include "Views/Components/HistoryKeyFilter.h"
#include "Views/Components/SearchFieldWithModeView.h"
#include "Views/ContentView.h"
#include "Views/Components/PreviewDetailView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace kavra {

namespace {
bool sameClip(const std::optional<ClipListItem>& a, const std::optional<ClipListItem>& b) {
    return a.has_value() == b.has_value() && (!a || a->id == b->id);
}
}  // namespace

void ContentView::buildHistory() {
    // The model owns its timer source for its whole life; the list borrows it.
    std::shared_ptr<TimerSource> timers(std::shared_ptr<TimerSource>(), &model_.timerSource());
    auto* layout = new QVBoxLayout(historyListArea_);
    layout->setContentsMargins(0, 0, 0, 0);
    history_ = new HistoryContentArea(model_, mainResults_, timers, historyListArea_);
    layout->addWidget(history_);
    HistoryNavigation& navigation = history_->navigation();

    // Preview: the navigation and the sheet follow each other.
    connect(&navigation, &HistoryNavigation::previewItemChanged, this, [this, &navigation] {
        if (!sameClip(navigation.previewItem(), previewItem_) ||
            (navigation.previewItem() && navigation.previewItem()->isFullyHydrated != previewItem_->isFullyHydrated))
            setPreviewItem(navigation.previewItem());
    });
    connect(this, &ContentView::previewItemChanged, &navigation, [this, &navigation] {
        if (!sameClip(navigation.previewItem(), previewItem_)) navigation.setPreviewItem(previewItem_);
    });
    // Selection: the view's copy follows the navigation.
    connect(&navigation, &HistoryNavigation::selectedIndexChanged, this, [this, &navigation] {
        const std::optional<int> index = navigation.selectedIndex();
        selectedIndex_ = index ? std::optional<qsizetype>(*index) : std::nullopt;
    });
    // Focus: the field's real focus, both ways.
    connect(&navigation, &HistoryNavigation::searchFieldFocusedChanged, this, [this, &navigation] {
        if (!searchField_ || navigation.searchFieldFocused() == isSearchFieldFocused()) return;
        if (navigation.searchFieldFocused()) {
            searchField_->focusField();
        } else if (history_ && isActiveWindow()) {
            // The list area holds the focus, not nobody: a window coming back
            // to the front (the preview sheet closed) gives it back to its
            // focus widget, and without one to its first field, the search.
            // (A field that lost it to another window gets it back the same way.)
            history_->setFocus(Qt::OtherFocusReason);
        }
    });
    // Tied to the navigation and the field's edit: while the view is torn down,
    // focus moves as the edit goes, when neither it nor the field is whole any
    // more, so the edit is held as the plain widget it still is then.
    QPointer<QWidget> edit(searchField_->lineEdit());
    connect(qApp, &QApplication::focusChanged, &navigation,
            [edit, &navigation] { navigation.setSearchFieldFocused(edit && edit->hasFocus()); });

    historyKeys_ = std::make_unique<HistoryKeyFilter>(
        navigation, *this, [this](const QWidget* window) { return window && window == previewSheet(); },
        HistoryKeyFilter::Installation::handedPresses);
    setKeyEventHandler([this](QKeyEvent* event) { return historyKeys_->handle(event); });
    history_->setDeleteUnlocked(deleteUnlocked_);
}

}  // namespace kavra
