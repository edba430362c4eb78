/*
 * Shows a video with a play/pause button and a position slider, and makes the media player only
 * when the first source is set. Clicks and slider drags go to the player; its state, duration and
 * position signals come back to the icon and the slider. Until a source is set there is no player,
 * so the control handlers test for it and do nothing.
 */
#include "Views/Components/PreviewVideoPlayer.h"

#include "Models/LanguageManager.h"
#include "Views/Theming.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace kavra {

PreviewVideoPlayer::PreviewVideoPlayer(QWidget* parent)
    : QWidget(parent),
      video_(new QVideoWidget(this)),
      playPause_(new QToolButton(this)),
      position_(new QSlider(Qt::Horizontal, this)) {
    setObjectName(QStringLiteral("PreviewVideoPlayer"));
    video_->setMinimumHeight(minimumVideoHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->addWidget(video_, 1);
    auto* controls = new QHBoxLayout();
    playPause_->setObjectName(QStringLiteral("PreviewVideoPlayPause"));
    playPause_->setAutoRaise(true);
    controls->addWidget(playPause_);
    position_->setObjectName(QStringLiteral("PreviewVideoPosition"));
    controls->addWidget(position_, 1);
    column->addLayout(controls);
    connect(playPause_, &QToolButton::clicked, this, [this] {
        if (!player_) return;
        if (player_->playbackState() == QMediaPlayer::PlayingState)
            player_->pause();
        else
            player_->play();
    });
    // sliderMoved fires for a user's drag and not for setValue(), so the position updates from
    // playback do not seek the player again.
    connect(position_, &QSlider::sliderMoved, this, [this](int value) {
        if (player_) player_->setPosition(value);
    });
    updateButton();
}

void PreviewVideoPlayer::makePlayer() {
    player_ = new QMediaPlayer(this);
    audio_ = new QAudioOutput(this);
    player_->setAudioOutput(audio_);
    player_->setVideoOutput(video_);
    connect(player_, &QMediaPlayer::playbackStateChanged, this, &PreviewVideoPlayer::updateButton);
    // Duration and position are 64-bit milliseconds but the slider holds an int, so both are
    // capped: 3,000,000,000 ms becomes 2,147,483,647.
    connect(player_, &QMediaPlayer::durationChanged, this,
            [this](qint64 duration) { position_->setRange(0, int(std::min<qint64>(duration, INT_MAX))); });
    connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        // While the user holds the handle, playback must not pull it away.
        if (!position_->isSliderDown()) position_->setValue(int(std::min<qint64>(position, INT_MAX)));
    });
}

PreviewVideoPlayer::~PreviewVideoPlayer() {
    // Stopping here lets the last state signal reach the button and slider while they still exist;
    // the child widgets are deleted after this body.
    if (player_) player_->stop();
}

void PreviewVideoPlayer::setSource(const QUrl& url) {
    if (!player_) makePlayer();
    player_->setSource(url);
    // Loaded and paused on its first frame; playing waits for the user.
    player_->pause();
}

bool PreviewVideoPlayer::event(QEvent* event) {
    // The icon's colour is painted into its pixels, so a new theme needs a new drawing.
    if (event->type() == ThemeChangeEvent::eventType()) updateButton();
    return QWidget::event(event);
}

QUrl PreviewVideoPlayer::source() const { return player_ ? player_->source() : QUrl(); }

void PreviewVideoPlayer::updateButton() {
    const bool playing = player_ && player_->playbackState() == QMediaPlayer::PlayingState;
    // Drawn in the theme's text colour, so it shows on a dark window too.
    const qreal ratio = devicePixelRatioF();
    // The pixmap has device pixels and the drawing uses 16 x 16 logical units: at a ratio of 2 it
    // holds 32 x 32 pixels.
    QPixmap symbol(QSize(16, 16) * ratio);
    symbol.setDevicePixelRatio(ratio);
    symbol.fill(Qt::transparent);
    QPainter painter(&symbol);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeOf(this).textPrimary);
    if (playing) {
        painter.drawRect(QRectF(3, 2, 3.5, 12));
        painter.drawRect(QRectF(9.5, 2, 3.5, 12));
    } else {
        painter.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(14, 8), QPointF(4, 14)}));
    }
    painter.end();
    playPause_->setIcon(QIcon(symbol));
    playPause_->setAccessibleName(playing ? localized(QStringLiteral("Pause")) : localized(QStringLiteral("Play")));
}

}  // namespace kavra
