#pragma once

#include "Models/ClipModels.h"

#include <QWidget>

class QPlainTextEdit;

namespace kavra {

// The file preview of a clip whose isFile is true: the clip's file paths,
// one a line, as plain text. Main thread.
class PreviewFileView : public QWidget {
    Q_OBJECT

public:
    explicit PreviewFileView(const ClipListItem& item, QWidget* parent = nullptr);

    // Takes a new item in place.
    void setItem(const ClipListItem& item);

private:
    QPlainTextEdit* paths_;
};

}  // namespace kavra
