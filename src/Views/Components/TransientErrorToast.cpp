#include "Views/Components/TransientErrorToast.h"

#include "Application/LanguageManager.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QToolButton>

namespace kavra {
namespace {

const QColor kSystemRed(255, 59, 48);
constexpr int kMaxLines = 3;

}  // namespace

TransientErrorToast::TransientErrorToast(const QString& message, const QString& accessibilityIdentifier,
                                         std::function<void()> onDismiss, QWidget* parent)
    : QFrame(parent), onDismiss_(std::move(onDismiss)) {
    setObjectName(accessibilityIdentifier);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);

    symbol_ = new QLabel(this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("TransientErrorToastMessage"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(textFont(TextStyle::caption));
    label_->setMaximumHeight(label_->fontMetrics().lineSpacing() * kMaxLines);
    row->addWidget(label_, 1);

    closeButton_ = new QToolButton(this);
    closeButton_->setObjectName(QStringLiteral("TransientErrorToastClose"));
    closeButton_->setAccessibleName(localized(QStringLiteral("Close")));
    closeButton_->setAutoRaise(true);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    kavraCursor(closeButton_);
    connect(closeButton_, &QToolButton::clicked, this, [this] {
        if (onDismiss_) onDismiss_();
    });
    row->addWidget(closeButton_, 0, Qt::AlignVCenter);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.16));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);

    setMessage(message);
    restyle();
}

void TransientErrorToast::setMessage(const QString& message) { label_->setText(message); }

QString TransientErrorToast::message() const { return label_->text(); }

void TransientErrorToast::restyle() {
    const Theme& theme = themeOf(this);
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                      .arg(objectName(), cssColor(theme.surface, 0.98), cssColor(kSystemRed, 0.35)));
    label_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(theme.textPrimary)));
    symbol_->setPixmap(
        symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), kSystemRed, 14, devicePixelRatioF()));
    closeButton_->setIcon(symbolIcon(QStringLiteral("xmark"), theme.textPrimary, 10));
}

bool TransientErrorToast::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QFrame::event(event);
}

void updateTransientErrorToast(TransientErrorToast*& toast, QWidget* host, const std::optional<QString>& message,
                               const QString& accessibilityIdentifier, const std::function<void()>& onDismiss) {
    if (!message) {
        if (toast) {
            toast->setParent(nullptr);
            toast->deleteLater();
        }
        toast = nullptr;
        host->hide();
        return;
    }
    if (!toast) {
        toast = new TransientErrorToast(*message, accessibilityIdentifier, onDismiss, host);
        host->layout()->addWidget(toast);
    }
    toast->setMessage(*message);
    host->show();
    host->raise();
}

}  // namespace kavra
