#pragma once

#include <QWidget>

namespace kavra {

// The floating preview window: a parentless tool window kept above other
// windows (until lowered) and shown without taking the keyboard from the
// application the user works in. It hosts one root view at a time and
// reports its close and the user's moves and resizes. Main thread.
class PreviewPanelWindow final : public QWidget {
    Q_OBJECT

public:
    explicit PreviewPanelWindow(QWidget* parent = nullptr);

    // Replaces the hosted root view (the old one is deleted).
    void setRootView(QWidget* root);
    QWidget* rootView() const { return root_; }

    // Keeps the window above others (the floating level) or not. A mapped
    // window changes its state in place rather than being unmapped.
    void setFloating(bool floating);
    bool isFloating() const;

signals:
    // The window is closing, by its own close button or otherwise.
    void closing();
    // The user moved or resized the shown window.
    void frameChangedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* root_ = nullptr;
    bool placing_ = false;

    friend class PreviewPanelPlacement;
};

// Marks geometry changes made by the coordinator, so they are not taken for
// the user's.
class PreviewPanelPlacement {
public:
    explicit PreviewPanelPlacement(PreviewPanelWindow& window) : window_(window) { window_.placing_ = true; }
    ~PreviewPanelPlacement() { window_.placing_ = false; }
    PreviewPanelPlacement(const PreviewPanelPlacement&) = delete;
    PreviewPanelPlacement& operator=(const PreviewPanelPlacement&) = delete;

private:
    PreviewPanelWindow& window_;
};

}  // namespace kavra
