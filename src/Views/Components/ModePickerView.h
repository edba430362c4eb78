#pragma once

#include "ViewModels/Theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kavra {

class LanguageManager;
class ModeCard;

// The storage mode choice: a header, the encrypted card (left) and the plain
// card (right) at equal widths, and a footnote. One click on a card is the
// choice and runs its action; the picker decides and keeps nothing itself.
// Every text is looked up anew whenever the content is built, and the content
// is rebuilt when the language manager's refresh token changes (hover state
// goes with it). Object name "ModePickerView", cards "ModeCard_Encrypted" and
// "ModeCard_Plain". Main thread.
class ModePickerView : public QWidget {
    Q_OBJECT

public:
    ModePickerView(std::function<void()> selectEncrypted, std::function<void()> selectPlain, Theme theme,
                   LanguageManager& languages, QWidget* parent = nullptr);
    ModePickerView(std::function<void()> selectEncrypted, std::function<void()> selectPlain, Theme theme,
                   QWidget* parent = nullptr);

    void setTheme(const Theme& theme);

    // The content's identity: "mode-picker-view-" and the refresh token.
    QString contentIdentity() const;

private:
    void rebuildContent();

    std::function<void()> selectEncrypted_;
    std::function<void()> selectPlain_;
    Theme theme_;
    LanguageManager& languages_;
    QPointer<QWidget> content_;
};

}  // namespace kavra
