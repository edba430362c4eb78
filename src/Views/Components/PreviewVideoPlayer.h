#pragma once

#include <QUrl>
#include <QWidget>

class QAudioOutput;
class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoWidget;

namespace kavra {

// An inline video of one local file: the picture (at least 280 px high), a
// play/pause button and a position slider. It never starts by itself; the
// source is set only once the caller has confirmed a regular file. Main thread.
class PreviewVideoPlayer final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumVideoHeight = 280;

    explicit PreviewVideoPlayer(QWidget* parent = nullptr);
    ~PreviewVideoPlayer() override;

    // Loads `url`, paused. The decoder and the audio output are made here,
    // not before: a player whose file never checked out holds neither.
    void setSource(const QUrl& url);
    QUrl source() const;
    // None until a source was set.
    QMediaPlayer* mediaPlayer() const { return player_; }

protected:
    bool event(QEvent* event) override;

private:
    void makePlayer();
    void updateButton();

    QMediaPlayer* player_ = nullptr;
    QAudioOutput* audio_ = nullptr;
    QVideoWidget* video_;
    QToolButton* playPause_;
    QSlider* position_;
};

}  // namespace kavra
