#pragma once

#include "Services/Hotkeys/SidebarPanel.h"

#include <QPointer>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace kavra {

// The sidebar's search QLineEdit as the search input's field editor. Keys
// reach it as synthesized QKeyEvents, so it edits exactly as when typed.
// Main thread.
class SidebarSearchFieldEditor final : public SidebarSearchEditor {
public:
    explicit SidebarSearchFieldEditor(QLineEdit* field) : field_(field) {}

    // The field editor in place: `window`'s focus widget when it is a line
    // edit showing its text (never a password field); else none.
    static QLineEdit* fieldEditorOf(QWidget* window);
    // The Qt key event of a captured key.
    static QKeyEvent makeKeyEvent(const SidebarKeyEvent& event);

    QString text() const override;
    int selectionStart() const override;
    int selectionLength() const override;
    void setSelection(int start, int length) override;
    void insert(const QString& text) override;
    void interpretKey(const SidebarKeyEvent& event) override;

private:
    QPointer<QLineEdit> field_;
};

}  // namespace kavra
