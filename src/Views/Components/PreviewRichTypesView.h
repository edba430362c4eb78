#pragma once

#include "Platform/NotificationCenter.h"
#include "Services/Storage/ClipStoring.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <cstdint>
#include <vector>

class QStackedLayout;
class QVBoxLayout;
class QLabel;

namespace kavra {

class AppModel;
class RichTypeEntryRow;

// The Details tab: the representations stored for one content, one row each,
// with a keyboard selection and a set of expanded rows (both by position),
// driven by the five Details-tab commands on NotificationCenter::shared().
// A load is keyed by the content id and tagged with a generation; a stale
// answer changes nothing. A completed load clamps the selection and drops
// expansions past the new end. Main thread.
class PreviewRichTypesView : public QWidget {
    Q_OBJECT

public:
    enum class DisplayState { loading, empty, list };

    PreviewRichTypesView(AppModel& model, std::int64_t contentId, QWidget* parent = nullptr);
    ~PreviewRichTypesView() override;

    // Another content loads anew; the same one changes nothing.
    void setContentId(std::int64_t contentId);
    std::int64_t contentId() const { return contentId_; }

    DisplayState displayState() const;
    const QList<RichTypeEntry>& entries() const { return entries_; }
    bool isLoading() const { return isLoading_; }
    int selectedIndex() const { return selectedIndex_; }
    const QSet<int>& expandedIndices() const { return expandedIndices_; }
    RichTypeEntryRow* row(int position) const;

    void toggleExpanded(int position);

signals:
    void stateChanged();

protected:
    bool event(QEvent* event) override;

private:
    void load();
    void applyLoaded(QList<RichTypeEntry> entries);
    void rebuildRows();
    // `animatedPosition`: the row whose toggle came from its header, which moves.
    void updateRows(int animatedPosition = -1);
    void retranslate();

    AppModel& model_;
    std::int64_t contentId_;
    QList<RichTypeEntry> entries_;
    bool isLoading_ = true;
    int selectedIndex_ = 0;
    QSet<int> expandedIndices_;
    std::uint64_t loadGeneration_ = 0;
    std::vector<NotificationCenter::Token> observers_;
    QStackedLayout* states_;
    QLabel* loadingText_;
    QLabel* emptySymbol_;
    QLabel* emptyTitle_;
    QLabel* emptyDetail_;
    QWidget* rowsHost_;
    QVBoxLayout* rowsColumn_;
    QList<RichTypeEntryRow*> rows_;
};

}  // namespace kavra
