#pragma once

#include "Models/ClipModels.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace kavra {

class AppIconProviding;

// The header row of a clip's preview: where the clip comes from (an icon),
// a one-line title elided in the middle, the content's own trailing widget
// and an icon-only close button ("Close Preview"). Reads the clip only; a
// new item handed in place redraws it. Main thread.
class PreviewMetaView final : public QWidget {
    Q_OBJECT

public:
    // `trailing` (may be null) becomes a child of the header.
    PreviewMetaView(const ClipListItem& item, std::function<void()> onClose, QWidget* trailing = nullptr,
                    QWidget* parent = nullptr);

    void setItem(const ClipListItem& item);
    const ClipListItem& item() const { return item_; }

    // The title: a file clip's display title, else the source application's
    // name, else the display title. Pure.
    static QString title(const ClipListItem& item);

    // Which rule gave the icon, for the views and their tests.
    enum class IconSource { none, file, installedApp, storedAppIcon, thumbnail, photoSymbol };
    IconSource iconSource() const { return iconSource_; }

    // The icons of installed applications, which the entry hands in (tests
    // their own); none, as before the first call: no installed icon is shown.
    // Main thread.
    static void setAppIconProvider(std::shared_ptr<const AppIconProviding> provider);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Icon {
        IconSource source = IconSource::none;
        QPixmap pixmap;
    };
    Icon chooseIcon() const;
    void refresh();
    void restyle();
    void elideTitle();

    ClipListItem item_;
    std::function<void()> onClose_;
    QLabel* icon_;
    QLabel* title_;
    QToolButton* close_;
    IconSource iconSource_ = IconSource::none;
};

}  // namespace kavra
