#pragma once

#include "ViewModels/ClipboardContentSnapshot.h"

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QToolButton;

namespace kavra {

class AppModel;
class PasteboardTypeRow;

// The pasteboard inspector: a window-modal dialog of 720 by 540 that shows
// one snapshot as it was taken, a header with the item and type counts and
// the change count, then one expandable row per entry ("PasteboardType_<i>"
// by position), or the empty state. Entries the snapshot masks show their
// type, category and size only until the user reveals them, which may need
// the model's sensitive-content unlock. Outside texts show literally. The
// view never closes itself: `onClose` runs once when the user closes it (the
// close button, Escape or the window's own means), and the presenter closes
// it there. Main thread.
class ClipboardContentView final : public QDialog {
    Q_OBJECT

public:
    // `model` decides how masked rows are revealed; it must outlive the view.
    ClipboardContentView(ClipboardContentSnapshot snapshot, std::function<void()> onClose, AppModel& model,
                         QWidget* parent = nullptr);
    ~ClipboardContentView() override;

    const ClipboardContentSnapshot& snapshot() const { return snapshot_; }
    // The largest image a row draws, in device pixels: what captures decode to.
    static QSize imageBox(qreal devicePixelRatio);
    // Whether the masked rows are shown in the clear.
    bool isRevealed() const { return revealed_; }

protected:
    void done(int result) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildEmptyState();
    void requestReveal();
    void reveal();
    void restyle();

    ClipboardContentSnapshot snapshot_;
    std::function<void()> onClose_;
    AppModel& model_;
    bool revealed_ = false;
    bool revealPending_ = false;
    QLabel* title_ = nullptr;
    QLabel* itemCount_ = nullptr;
    QLabel* typeCount_ = nullptr;
    QLabel* changeCount_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QWidget* divider_ = nullptr;
    QLabel* emptySymbol_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QWidget* list_ = nullptr;
    QList<PasteboardTypeRow*> rows_;
};

}  // namespace kavra
