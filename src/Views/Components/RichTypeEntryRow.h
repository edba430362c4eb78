#pragma once

#include "Services/Storage/ClipStoring.h"
#include "ViewModels/RepresentationPreview.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace kavra {

class Animator;
class TimerSource;

// One stored pasteboard representation in the Details tab: a clickable
// header (symbol, identifier, description, item badge, category, size,
// chevron) and, only while expanded, its preview. The preview is built once
// per expansion on a pool thread and kept while the row stays expanded; a
// spinner shows until it arrives. Clicking asks to toggle; the list owns
// selection and expansion. With a clock, an animated toggle grows and fades
// the preview in, or shrinks and fades it out, over 0.2 s from where it
// stands; the row's state (and a collapse's dropping of the preview) is at
// once. Main thread.
class RichTypeEntryRow : public QWidget {
    Q_OBJECT

public:
    // `position` names the row: "RichType_", "RichTypeHeader_", "RichTypeContent_".
    // `clock` (none: every toggle at once) must outlive the row.
    RichTypeEntryRow(RichTypeEntry entry, int position, QWidget* parent = nullptr, TimerSource* clock = nullptr);
    ~RichTypeEntryRow() override;

    void setExpanded(bool expanded, bool animated = false);
    // How far the preview area is in: 0 gone, 1 whole.
    double shownFraction() const { return shown_; }
    void setSelected(bool selected);
    bool isExpanded() const { return expanded_; }
    bool isSelected() const { return selected_; }

    // The built preview while expanded, once it arrived.
    const std::optional<RepresentationPreview>& preview() const { return preview_; }
    // How many previews this row has started building.
    int previewBuildCount() const { return previewBuilds_; }

signals:
    void toggleRequested();
    void previewReady();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();
    void startPreview();
    void showPreview();

    RichTypeEntry entry_;
    int position_;
    bool expanded_ = false;
    bool selected_ = false;
    std::optional<RepresentationPreview> preview_;
    std::uint64_t previewGeneration_ = 0;
    int previewBuilds_ = 0;
    QWidget* header_;
    QLabel* symbol_;
    QLabel* typeId_;
    QLabel* description_;
    QLabel* badge_;
    QLabel* pill_;
    QLabel* size_;
    QLabel* chevron_;
    QWidget* divider_;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_;
    double shown_ = 0.0;
    std::unique_ptr<Animator> motion_;
    void showContent(double shown);
};

}  // namespace kavra
