/*
 * Builds the two-card choice and replaces it whole when the theme or the language changes. Both
 * constructors end in one body, which sets up an empty outer layout, subscribes to the language
 * manager and calls rebuildContent. That method swaps the single content widget for a new one made
 * from theme_, the current language and the two stored actions.
 */
#include "Views/Components/ModePickerView.h"

#include "Models/LanguageManager.h"
#include "Views/Components/ModeCard.h"
#include "Views/Components/TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kavra {

namespace {

// The platform's standard grey, the plain card's symbol colour.
const QColor kStandardGrey(0x8E, 0x8E, 0x93);

}  // namespace

ModePickerView::ModePickerView(std::function<void()> selectEncrypted, std::function<void()> selectPlain, Theme theme,
                               QWidget* parent)
    : ModePickerView(std::move(selectEncrypted), std::move(selectPlain), std::move(theme), LanguageManager::shared(),
                     parent) {}

ModePickerView::ModePickerView(std::function<void()> selectEncrypted, std::function<void()> selectPlain, Theme theme,
                               LanguageManager& languages, QWidget* parent)
    : QWidget(parent),
      selectEncrypted_(std::move(selectEncrypted)),
      selectPlain_(std::move(selectPlain)),
      theme_(std::move(theme)),
      languages_(languages) {
    setObjectName(QStringLiteral("ModePickerView"));
    setAutoFillBackground(true);
    // The outer layout stays while the content comes and goes. It must exist before the first
    // rebuildContent, which reaches it through layout().
    setLayout(new QVBoxLayout);
    layout()->setContentsMargins(0, 0, 0, 0);
    // With the picker as context, Qt drops the connection when the picker is destroyed. languages_
    // is a plain reference, so the manager has to outlive the picker.
    connect(&languages_, &LanguageManager::refreshTokenChanged, this, [this] { rebuildContent(); });
    rebuildContent();
}

void ModePickerView::setTheme(const Theme& theme) {
    theme_ = theme;
    // The labels and cards were given their colours when they were made, so a new theme needs new
    // ones.
    rebuildContent();
}

QString ModePickerView::contentIdentity() const {
    // A token of 3 gives "mode-picker-view-3". A theme change leaves the token, and so the name,
    // as it was.
    return QStringLiteral("mode-picker-view-") + QString::number(languages_.refreshToken());
}

void ModePickerView::rebuildContent() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme_.background);
    setPalette(palette);

    // The old content goes at once, so no card of the former language stays findable.
    delete content_;
    // On the first call content_ is null and the delete does nothing. Later, the destroyed widget
    // leaves the outer layout by itself, so there is no item to remove by hand.
    auto* content = new QWidget(this);
    content->setObjectName(contentIdentity());
    content_ = content;

    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        makeTextLabel(localized(QStringLiteral("Choose Security Mode")), 26, QFont::Bold, theme_.textPrimary, content));
    header->addWidget(makeTextLabel(localized(QStringLiteral("Select how you want to store your clipboard history.")),
                                    15, QFont::Normal, theme_.textSecondary, content));

    // The stored actions are passed as copies. Moving them into the cards would leave empty
    // functions for the next rebuild.
    auto* encrypted =
        new ModeCard({.title = localized(QStringLiteral("Encrypted")),
                      .description = localized(QStringLiteral("Protected with password. Best for sensitive data.")),
                      .icon = QStringLiteral("lock.shield"),
                      .color = theme_.accent},
                     selectEncrypted_, theme_, content);
    encrypted->setObjectName(QStringLiteral("ModeCard_Encrypted"));
    auto* plain = new ModeCard(
        {.title = localized(QStringLiteral("Plain")),
         .description = localized(QStringLiteral("Fast access without a password.\nData stored as plain text.")),
         .icon = QStringLiteral("lock.open"),
         .color = kStandardGrey},
        selectPlain_, theme_, content);
    plain->setObjectName(QStringLiteral("ModeCard_Plain"));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(24);
    cards->setContentsMargins(16, 0, 16, 0);
    // Equal stretch factors share the width evenly, while the vertical alignment keeps a card at
    // its preferred height instead of stretching it to the row's.
    cards->addWidget(encrypted, 1, Qt::AlignVCenter);
    cards->addWidget(plain, 1, Qt::AlignVCenter);

    auto* stack = new QVBoxLayout(content);
    stack->setSpacing(32);
    stack->addStretch();
    stack->addLayout(header);
    stack->addLayout(cards);
    stack->addWidget(
        makeTextLabel(localized(QStringLiteral("You can switch modes later. Data will be migrated automatically.")), 10,
                      QFont::Normal, theme_.textSecondary, content));
    stack->addStretch();
    layout()->addWidget(content);
}

}  // namespace kavra
