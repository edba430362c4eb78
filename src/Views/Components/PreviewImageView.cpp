/*
 * Shows one image clip, with its recognized text below when there is any. A load begins when the
 * view is shown or its URL changes: a pool thread reads and decodes the file, and a future watcher
 * brings the result back to the GUI thread, where apply() takes it or drops it. Each load carries
 * a token, and a later load or a hide replaces it, so a late result cannot overwrite newer state.
 * What the area shows follows from image_ and the placeholder alone, so refreshArea() has to run
 * after either changes.
 */
#include "Views/Components/PreviewImageView.h"

#include "Models/LanguageManager.h"
#include "ViewModels/BlobFileReader.h"
#include "ViewModels/PreviewDetailRules.h"
#include "Views/Components/BusyIndicator.h"
#include "Views/Components/PreviewImageDecoding.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"
#include "Views/Components/ZoomableImageView.h"
#include "Views/Theming.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPromise>
#include <QScreen>
#include <QScrollArea>
#include <QStackedLayout>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

namespace kavra {
namespace {

constexpr int kTextAreaMaxHeight = 150;

// Made on first use and parented to the application object, so it goes with the application and
// not with a view. Two threads are shared by the views without a pool of their own; further loads
// wait in its queue.
QThreadPool& imageLoadPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

// The placeholder: stretched to fit inside the area, aspect kept, on the
// surface colour with standard padding.
class FittedImage final : public QWidget {
public:
    explicit FittedImage(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("PreviewImagePlaceholder"));
    }
    void setImage(const QImage& image) {
        image_ = image;
        update();
    }

protected:
    // The surface is filled before the null check, so without a placeholder the area is still
    // painted.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), themeOf(this).surface);
        if (image_.isNull()) return;
        // In a 432 x 332 widget the padded area is 400 x 300: an 800 x 200 image is drawn at 400 x
        // 100 and centred, and a 40 x 30 one is enlarged to 400 x 300.
        const QRectF area = QRectF(rect()).adjusted(16, 16, -16, -16);
        QSizeF size = QSizeF(image_.size()).scaled(area.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(area.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

// A decoded image (null when undecodable) and the size of the picture it was decoded from.
struct LoadedImage {
    QImage image;
    // Stays invalid when nothing could be decoded. A 6000 x 4000 picture decoded for at most 2048
    // px gives a 2048 x 1365 image, while this still says 6000 x 4000.
    QSize pictureSize;
};

// Read, open (a failure keeps the bytes as read) and decode; none when the
// file cannot be read. Any thread.
std::optional<LoadedImage> loadImage(const QString& path, const BlobFileReader& files, int maxPixelSize) {
    // The two failures stay apart: an unreadable file gives none and never reaches apply(), while
    // readable bytes that do not decode give a null image, which does.
    std::optional<QByteArray> bytes = files.read(path);
    if (!bytes) return std::nullopt;
    LoadedImage loaded;
    // The bytes are moved, not copied: a second holder here would keep the file's buffer alive
    // after the decoder lets go of it.
    loaded.image = decodePreviewImage(std::move(*bytes), maxPixelSize, &loaded.pictureSize).value_or(QImage());
    return loaded;
}

// The recognized text's scroll box, as tall as its text at the width it is
// given, up to the cap: a scroll area's own hints are its scroll bar's and
// grow it, which took height the image's area should have.
class TextBox final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    bool hasHeightForWidth() const override { return widget() != nullptr; }
    int heightForWidth(int width) const override {
        if (!widget()) return QScrollArea::heightForWidth(width);
        const int frame = 2 * frameWidth();
        // Text 90 px tall gives a 90 px box; text 400 px tall gives 150 px, and the rest scrolls.
        return std::min(widget()->heightForWidth(width - frame) + frame, kTextAreaMaxHeight);
    }
    QSize sizeHint() const override {
        const QSize hint = QScrollArea::sizeHint();
        // Before the box has a width, the height is worked out at the width of the scroll area's
        // own hint.
        return {hint.width(), heightForWidth(width() > 0 ? width() : hint.width())};
    }
    // No least height, so a short window can squeeze the text box before the row of widgets
    // overflows.
    QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), 0}; }
};

}  // namespace

// The child widgets are built first, since the three calls at the end use them. A null `files` is
// replaced by a plain reader, so a load can use files_ without a check. Nothing is loaded here;
// the first show does that.
PreviewImageView::PreviewImageView(Inputs inputs, std::shared_ptr<const BlobFileReader> files,
                                   std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      files_(files ? std::move(files) : std::make_shared<const BlobFileReader>(nullptr)),
      onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("PreviewImageView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* areaHost = new QWidget(this);
    area_ = new QStackedLayout(areaHost);
    zoom_ = new ZoomableImageView(areaHost);
    connect(zoom_, &ZoomableImageView::stateChanged, this, [this](double scale, QPointF offset) {
        // Stored before scaleChanged goes out, so a slot that reads offset() gets the pan
        // belonging to the new scale.
        offset_ = offset;
        if (scale != scale_) {
            scale_ = scale;
            emit scaleChanged(scale_);
        }
    });
    connect(zoom_, &ZoomableImageView::fitScaleChanged, this, &PreviewImageView::fitScaleChanged);
    connect(zoom_, &ZoomableImageView::tapped, this, [this] {
        if (onClose_) onClose_();
    });
    area_->addWidget(zoom_);
    auto* fitted = new FittedImage(areaHost);
    fitted->setImage(inputs_.placeholder);
    placeholderView_ = fitted;
    area_->addWidget(placeholderView_);
    loadingView_ = new QWidget(areaHost);
    loadingView_->setObjectName(QStringLiteral("PreviewImageLoading"));
    auto* loadingColumn = new QVBoxLayout(loadingView_);
    loadingColumn->setSpacing(12);
    loadingColumn->addStretch();
    loadingColumn->addWidget(new BusyIndicator(24, loadingView_), 0, Qt::AlignHCenter);
    auto* loadingText = new QLabel(localized(QStringLiteral("Loading image...")), loadingView_);
    loadingText->setObjectName(QStringLiteral("PreviewImageLoadingText"));
    loadingColumn->addWidget(loadingText, 0, Qt::AlignHCenter);
    loadingColumn->addStretch();
    area_->addWidget(loadingView_);
    // The stretch gives the image the spare height; the divider and the text section take only
    // what they need.
    column->addWidget(areaHost, 1);

    // A hairline in the theme's border colour (a plain frame line takes the text colour).
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::NoFrame);
    divider->setFixedHeight(1);
    // With no frame, the line is just this one pixel of background, in the Window colour restyle()
    // sets.
    divider->setAutoFillBackground(true);
    divider_ = divider;
    column->addWidget(divider_);
    textSection_ = new QWidget(this);
    textSection_->setObjectName(QStringLiteral("PreviewImageOCRSection"));
    textSection_->setAutoFillBackground(true);
    auto* section = new QVBoxLayout(textSection_);
    section->setContentsMargins(12, 12, 12, 12);
    section->setSpacing(6);
    textTitle_ = new QLabel(localized(QStringLiteral("Extracted Text (OCR)")), textSection_);
    textTitle_->setObjectName(QStringLiteral("PreviewImageOCRTitle"));
    textTitle_->setFont(textFont(TextStyle::callout, QFont::DemiBold));
    section->addWidget(textTitle_);
    textNote_ = new QLabel(localized(QStringLiteral("Recognized from this image. Accuracy may vary.")), textSection_);
    textNote_->setFont(textFont(TextStyle::caption));
    section->addWidget(textNote_);
    auto* scroll = new TextBox(textSection_);
    scroll->setObjectName(QStringLiteral("PreviewImageOCRScroll"));
    // Keeps the box as wide as the viewport, so the text wraps and does not scroll sideways.
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(kTextAreaMaxHeight);
    // The height hint is also the upper limit, so short text leaves the remaining height to the
    // image.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    scroll->setSizePolicy(policy);
    scroll->setFrameShape(QFrame::NoFrame);
    textBox_ = new QWidget(scroll);
    textBox_->setObjectName(QStringLiteral("PreviewImageOCRBox"));
    auto* box = new QVBoxLayout(textBox_);
    box->setContentsMargins(10, 10, 10, 10);
    text_ = new QLabel(textBox_);
    text_->setObjectName(QStringLiteral("PreviewImageOCRText"));
    // Recognized text may hold markup characters; as plain text they are shown as they are.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = textFont(TextStyle::callout);
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    text_->setFont(mono);
    box->addWidget(text_);
    scroll->setWidget(textBox_);
    section->addWidget(scroll);
    column->addWidget(textSection_);

    restyle();
    refreshText();
    refreshArea();
}

// A load may outlast the view: its task holds the promise, the reader and the path itself and
// touches no member, and the watcher goes as a child of the view.
PreviewImageView::~PreviewImageView() = default;

void PreviewImageView::setInputs(Inputs inputs) {
    // Compared before the move below overwrites the old URL. The inputs are stored before the load
    // starts, because the load reads its size limit and URL from inputs_.
    const bool newUrl = inputs.url != inputs_.url;
    inputs_ = std::move(inputs);
    // The member is a plain QWidget pointer because FittedImage is known only in this source file;
    // the constructor puts nothing else there.
    static_cast<FittedImage*>(placeholderView_)->setImage(inputs_.placeholder);
    refreshText();
    refreshArea();
    if (newUrl) loadImageIfNeeded(inputs_.url, true);
}

// If the zoom view reports the new scale during the first call, the stateChanged handler has
// already stored and announced it, and the comparison stops a second signal.
void PreviewImageView::setScale(double scale) {
    zoom_->setCurrentScale(scale);
    if (scale == scale_) return;
    scale_ = scale;
    emit scaleChanged(scale_);
}

PreviewImageView::Showing PreviewImageView::showing() const {
    if (!image_.isNull()) return Showing::image;
    return inputs_.placeholder.isNull() ? Showing::loading : Showing::placeholder;
}

// The pool is not owned and must live as long as loads can start. Loads already queued stay where
// they are.
void PreviewImageView::setLoadPool(QThreadPool* pool) { pool_ = pool; }

double PreviewImageView::fitScale() const { return image_.isNull() ? 0 : zoom_->fitScale(); }

// Showing again with the image in place loads nothing. After an unreadable file, a failed decode
// or a load dropped by hiding, image_ is null and the file is tried again.
void PreviewImageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadImageIfNeeded(inputs_.url, false);
}

void PreviewImageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A load still running is dropped when it ends.
    loadToken_ = QUuid::createUuid();
}

bool PreviewImageView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QWidget::event(event);
}

void PreviewImageView::loadImageIfNeeded(const QUrl& url, bool forceReload) {
    // 1.
    const bool needed = forceReload || image_.isNull();
    // Skipped only when an image is held and it came from this very URL.
    if (!needed && loadedURL_ == url) return;
    // 2-3.
    const QUuid token = QUuid::createUuid();
    loadToken_ = token;
    // An empty loadedURL_ differs from every URL, so a first load comes through here too. The old
    // picture goes now, not when the new one arrives.
    if (loadedURL_ != url) {
        image_ = QImage();
        loadedURL_.reset();
        refreshArea();
    }
    // 4-5.
    QScreen* screen = QGuiApplication::primaryScreen();
    const double factor = screen ? screen->devicePixelRatio() : 2.0;
    // An area of 800 x 600 points at factor 2 gives 2 * 800 * 2 = 3200 px; 300 x 200 at factor 1
    // gives 600, raised to 1024.
    const int maxPixels = previewMaxPixelSize(inputs_.maxDisplaySize, factor);
    // 6-10, off the GUI thread; the watcher goes with the view.
    auto* watcher = new QFutureWatcher<LoadedImage>(this);
    auto promise = std::make_shared<QPromise<LoadedImage>>();
    watcher->setFuture(promise->future());
    const QUrl requestedFor = inputs_.url;
    // Everything is captured by value: `url` refers to inputs_.url, which setInputs() may replace
    // before the load ends.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, url, token, requestedFor] {
        watcher->deleteLater();
        // image_ and loadedURL_ stay as they are, so the placeholder or the loading indicator
        // remains.
        if (watcher->future().resultCount() == 0) {
            emit imageLoaded();  // unreadable: nothing comes back
            return;
        }
        const LoadedImage loaded = watcher->future().result();
        apply(url, token, requestedFor, loaded.image, loaded.pictureSize);
    });
    // Started only after the connection above, so the end of the load cannot be missed.
    promise->start();
    const QString path = url.toLocalFile();
    (pool_ ? pool_ : &imageLoadPool())->start([promise, files = files_, path, maxPixels] {
        if (auto loaded = loadImage(path, *files, maxPixels)) promise->addResult(std::move(*loaded));
        // Finished without a result too; the handler knows an unreadable file by its result count
        // of 0.
        promise->finish();
    });
}

void PreviewImageView::apply(const QUrl& url, const QUuid& token, const QUrl& requestedFor, const QImage& result,
                             QSize pictureSize) {
    // 11.
    if (loadToken_ != token || requestedFor != inputs_.url || url != inputs_.url) {
        emit imageLoaded();
        return;
    }
    image_ = result;
    // Set even for a null image: the URL was loaded, though it held nothing to show.
    loadedURL_ = url;
    if (!image_.isNull()) {
        // The zoom view gets the picture's own size as well, as the image may have been reduced.
        // Pan and scale then start afresh, so those of the previous picture do not carry over.
        zoom_->setImage(image_, pictureSize);
        zoom_->setCurrentOffset({});
        offset_ = {};
        setScale(1.0);
    }
    refreshArea();
    emit imageLoaded();
}

void PreviewImageView::refreshArea() {
    switch (showing()) {
        case Showing::image: area_->setCurrentWidget(zoom_); break;
        case Showing::placeholder: area_->setCurrentWidget(placeholderView_); break;
        case Showing::loading: area_->setCurrentWidget(loadingView_); break;
    }
    // The zoom view was given its image separately in apply(), so it must be told when image_
    // becomes null.
    if (image_.isNull()) zoom_->setImage({});
}

void PreviewImageView::refreshText() {
    // Trimmed again: not every caller passes the body's trimmed text.
    const std::optional<QString> text = previewTrimmedOCR(inputs_.extractedText);
    // Divider and section come and go together, so no stray line is left under an image without
    // text.
    divider_->setVisible(text.has_value());
    textSection_->setVisible(text.has_value());
    text_->setText(text.value_or(QString()));
}

void PreviewImageView::restyle() {
    const Theme& theme = themeOf(this);
    QPalette section = textSection_->palette();
    section.setColor(QPalette::Window, theme.panel);
    section.setColor(QPalette::WindowText, theme.textPrimary);
    textSection_->setPalette(section);
    QPalette line = divider_->palette();
    line.setColor(QPalette::Window, theme.border);
    divider_->setPalette(line);
    setTextColor(textTitle_, theme.textPrimary);
    setTextColor(textNote_, theme.textSecondary);
    // The selector must match the object name given in the constructor, or the box loses its
    // background and border.
    setStyleSheetIfChanged(textBox_, QStringLiteral("#PreviewImageOCRBox { background: %1; border: 1px solid %2; border-radius: "
                                           "8px; } QLabel { color: %3; background: transparent; border: none; }")
                                .arg(theme.surface.name(), theme.border.name(), theme.textPrimary.name()));
    // The loading text has no member of its own, so it is found through its parent.
    for (QLabel* label : loadingView_->findChildren<QLabel*>()) setTextColor(label, theme.textSecondary);
}

}  // namespace kavra
