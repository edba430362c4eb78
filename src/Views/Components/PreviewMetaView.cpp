/*
 * Builds the preview's top row: an icon, a title on one line, an optional extra widget and a close
 * button. refresh() asks chooseIcon() for the best icon the clip can offer and rewrites the texts;
 * it runs on a new item and on a theme change, while a resize only shortens the title anew. The
 * source of installed applications' icons is one pointer shared by all these views, and it may be
 * null.
 */
#include "Views/Components/PreviewMetaView.h"

#include "Models/LanguageManager.h"
#include "Platform/AppIconProvider.h"
#include "Platform/ImageDecoder.h"
#include "Views/Components/ClipRowIcons.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace kavra {
namespace {

constexpr int kIconSize = 24;
constexpr int kPhotoSymbolSize = 18;
constexpr int kCloseSymbolSize = 22;
// Stored icon bytes larger than this are not decoded.
constexpr qsizetype kMaxStoredIconBytes = 1024 * 1024;

// Returned by reference, so the setter below replaces the one shared pointer. It is null until
// set, which skips the installed application's icon.
std::shared_ptr<const AppIconProviding>& appIconProvider() {
    static std::shared_ptr<const AppIconProviding> provider;
    return provider;
}

// Bytes decoded in the format they declare, under the reader's allocation
// limit; none when not an image.
std::optional<QImage> decodeIcon(const QByteArray& bytes) {
    // The size is checked before any decoding; exactly 1 MiB is still accepted.
    if (bytes.isEmpty() || bytes.size() > kMaxStoredIconBytes) return std::nullopt;
    ImageDecoder decoder(bytes);
    if (!decoder.canDecode()) return std::nullopt;
    QImageReader& reader = decoder.reader();
    const QSize size = reader.size();
    // At most 96 px a side is decoded, enough for 24 px at a device ratio of 4: a 512 x 256 icon
    // comes out at 96 x 48. An image whose size is not known beforehand is read in full.
    if (size.isValid() && std::max(size.width(), size.height()) > 4 * kIconSize)
        reader.setScaledSize(size.scaled(4 * kIconSize, 4 * kIconSize, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

QPixmap iconPixmap(const QImage& image, Qt::AspectRatioMode mode, qreal ratio) {
    // At ratio 2 this is 48 device pixels. Setting the ratio on the pixmap makes it draw at 24
    // again; without that it would overflow its label.
    const int pixels = int(kIconSize * ratio);
    QPixmap pixmap = QPixmap::fromImage(image.scaled(pixels, pixels, mode, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace

// Views already built keep their icon until their next refresh().
void PreviewMetaView::setAppIconProvider(std::shared_ptr<const AppIconProviding> provider) {
    appIconProvider() = std::move(provider);
}

PreviewMetaView::PreviewMetaView(const ClipListItem& item, std::function<void()> onClose, QWidget* trailing,
                                 QWidget* parent)
    : QWidget(parent),
      item_(item),
      onClose_(std::move(onClose)),
      icon_(new QLabel(this)),
      title_(new QLabel(this)),
      close_(new QToolButton(this)) {
    setObjectName(QStringLiteral("PreviewMetaView"));
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    icon_->setFixedSize(kIconSize, kIconSize);
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_);
    title_->setObjectName(QStringLiteral("PreviewMetaTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(textFont(TextStyle::headline));
    // The text's length does not count towards the row's width; the title takes what is left and
    // elideTitle() cuts it to fit.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_->setMinimumWidth(40);
    row->addWidget(title_, 1);
    // The layout makes the extra widget a child of this view, which then owns it.
    if (trailing) row->addWidget(trailing);
    close_->setObjectName(QStringLiteral("PreviewMetaClose"));
    close_->setAutoRaise(true);
    // A click on the button leaves the keyboard focus where it was.
    close_->setFocusPolicy(Qt::NoFocus);
    close_->setIconSize(QSize(kCloseSymbolSize, kCloseSymbolSize));
    connect(close_, &QToolButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    row->addWidget(close_);
    restyle();
    refresh();
}

void PreviewMetaView::setItem(const ClipListItem& item) {
    item_ = item;
    refresh();
}

QString PreviewMetaView::title(const ClipListItem& item) {
    if (item.isFile) return item.displayTitle;
    // The fallback is for a missing application name only; a name that is present but empty is
    // used as it is.
    return item.appName.value_or(item.displayTitle);
}

// The first step that yields a picture wins, and a step whose lookup or decoding fails falls
// through to the next. A damaged stored icon on an image clip thus ends at its thumbnail.
PreviewMetaView::Icon PreviewMetaView::chooseIcon() const {
    const qreal ratio = devicePixelRatioF();
    // 1. The file's icon, chosen by its name.
    if (item_.isFile && item_.fileURL) {
        if (auto pixmap = ClipRowIcons::shared().fileIcon(item_))
            return {IconSource::file, iconPixmap(pixmap->toImage(), Qt::KeepAspectRatio, ratio)};
    }
    // 2. The installed application's icon; the id is a name, never a path.
    const std::shared_ptr<const AppIconProviding>& icons = appIconProvider();
    if (icons && item_.appBundle && AppIconProviding::isLookupSafeAppId(*item_.appBundle)) {
        // Asked for in device pixels, 48 at ratio 2. The bytes returned go through the same limits
        // as stored ones.
        if (auto png = icons->iconPNGData(*item_.appBundle, int(kIconSize * ratio))) {
            if (auto image = decodeIcon(*png))
                return {IconSource::installedApp, iconPixmap(*image, Qt::KeepAspectRatio, ratio)};
        }
    }
    // 3. The icon stored with the clip.
    if (item_.appIconData) {
        if (auto image = decodeIcon(*item_.appIconData))
            return {IconSource::storedAppIcon, iconPixmap(*image, Qt::KeepAspectRatio, ratio)};
    }
    // 4. An image clip's thumbnail, else the photo symbol.
    if (item_.hasImage) {
        const QImage thumbnail = item_.imagePreview.value<QImage>();
        // The thumbnail fills the whole square, its aspect not kept, unlike the icons above.
        if (!thumbnail.isNull()) return {IconSource::thumbnail, iconPixmap(thumbnail, Qt::IgnoreAspectRatio, ratio)};
        return {IconSource::photoSymbol,
                symbolPixmap(QStringLiteral("photo"), themeOf(this).textSecondary, kPhotoSymbolSize, ratio)};
    }
    return {};
}

void PreviewMetaView::refresh() {
    const Icon icon = chooseIcon();
    iconSource_ = icon.source;
    icon_->setPixmap(icon.pixmap);
    // Hidden when there is none, so the title moves up to the row's edge.
    icon_->setVisible(icon.source != IconSource::none);
    const bool appIcon = icon.source == IconSource::installedApp || icon.source == IconSource::storedAppIcon;
    icon_->setObjectName(appIcon ? QStringLiteral("PreviewMetaAppIcon") : QStringLiteral("PreviewMetaIcon"));
    elideTitle();
    close_->setAccessibleName(localized(QStringLiteral("Close Preview")));
    close_->setToolTip(close_->accessibleName());
}

void PreviewMetaView::restyle() {
    const Theme& theme = themeOf(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.panel);
    palette.setColor(QPalette::WindowText, theme.textPrimary);
    setPalette(palette);
    // The title's own palette, which a stylesheet of the window would keep
    // from inheriting the row's.
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, theme.textPrimary);
    title_->setPalette(titlePalette);
    // The symbol is made in a fixed colour, so it has to be made again for each theme.
    close_->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), theme.textSecondary, kCloseSymbolSize));
}

void PreviewMetaView::elideTitle() {
    const QString full = title(item_);
    // One line: line breaks in a title would wrap it.
    QString line = full;
    // Each character becomes one space, so a CR LF pair leaves two.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Cut in the middle, so a file name keeps its beginning and its extension; the tooltip holds
    // the full title.
    title_->setText(title_->fontMetrics().elidedText(line, Qt::ElideMiddle, std::max(title_->width(), 1)));
    title_->setToolTip(full);
}

bool PreviewMetaView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) {
        restyle();
        // The photo symbol is drawn in a theme colour, so the icon is chosen again as well.
        refresh();
    }
    return QWidget::event(event);
}

void PreviewMetaView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout has already placed the title when this runs, so its width is the new one.
    elideTitle();
}

}  // namespace kavra
