#pragma once

#include "Models/ClipModels.h"

#include <QWidget>

class QPlainTextEdit;

namespace kavra {

// The text preview of a clip that is neither a file nor an image: its text
// in a read-only text view (so the preview's key handling never counts it as
// an editable input). Main thread.
class PreviewTextView : public QWidget {
    Q_OBJECT

public:
    explicit PreviewTextView(const ClipListItem& item, QWidget* parent = nullptr);

    // Takes a new item in place: the shown text follows it.
    void setItem(const ClipListItem& item);

    // The text shown for a clip: its textContent (even empty), else the title
    // of a non-file clip, else its subtitle or the empty text. The recognized
    // text of an image is never used. Any thread.
    static QString previewText(const ClipListItem& item);

private:
    QPlainTextEdit* text_;
};

}  // namespace kavra
