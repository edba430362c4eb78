#include "Views/Components/PreviewMetaView.h"

#include "Application/LanguageManager.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

namespace kavra {

PreviewMetaView::PreviewMetaView(const ClipListItem& item, std::function<void()> onClose, QWidget* trailing,
                                 QWidget* parent)
    : QWidget(parent), item_(item), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("PreviewMetaView"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    icon_ = new QLabel(this);
    icon_->setFixedSize(24, 24);
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("PreviewMetaTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(textFont(TextStyle::headline));
    title_->setMinimumWidth(40);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title_, 1);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing);
    }
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("PreviewCloseButton"));
    close_->setAutoRaise(true);
    close_->setIconSize(QSize(20, 20));
    close_->setCursor(Qt::PointingHandCursor);
    connect(close_, &QToolButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    row->addWidget(close_);
    setItem(item);
}

QString PreviewMetaView::title(const ClipListItem& item) {
    if (item.isFile) return item.displayTitle;
    return item.appName.value_or(item.displayTitle);
}

void PreviewMetaView::setItem(const ClipListItem& item) {
    item_ = item;
    restyle();
}

bool PreviewMetaView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QWidget::event(event);
}

void PreviewMetaView::restyle() {
    const Theme& theme = themeOf(this);
    setStyleSheet(QStringLiteral("QWidget#PreviewMetaView { background: %1; } QLabel#PreviewMetaTitle { color: %2; }")
                      .arg(theme.panel.name(QColor::HexArgb), theme.textPrimary.name(QColor::HexArgb)));
    const QString full = title(item_);
    title_->setText(title_->fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(40, title_->width())));
    title_->setToolTip(full);
    QPixmap icon;
    if (item_.appIconData) {
        QImage image;
        if (image.loadFromData(*item_.appIconData)) icon = QPixmap::fromImage(image);
    }
    if (icon.isNull() && item_.hasImage) {
        const QImage preview = item_.imagePreview.value<QImage>();
        icon = preview.isNull() ? symbolPixmap(QStringLiteral("photo"), theme.textSecondary, 18, devicePixelRatioF())
                                : QPixmap::fromImage(preview);
    }
    icon_->setObjectName(item_.appIconData && !item_.isFile ? QStringLiteral("PreviewMetaAppIcon") : QString());
    if (!icon.isNull()) {
        icon = icon.scaled(QSize(24, 24) * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        icon.setDevicePixelRatio(devicePixelRatioF());
    }
    icon_->setPixmap(icon);
    icon_->setVisible(!icon.isNull());
    close_->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), theme.textSecondary, 20));
    close_->setAccessibleName(localized(QStringLiteral("Close Preview")));
    close_->setToolTip(localized(QStringLiteral("Close Preview")));
}

}  // namespace kavra
