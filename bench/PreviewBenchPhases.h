#pragma once

// The phases of kavra_preview_bench and what they share: the options, an
// application model over a seeded history, a paint probe, the waits and the
// memory figures. Each phase prints its figures as "name value unit" lines.
// Main thread.

#include "BenchHistoryFolder.h"

#include "ViewModels/AppModel.h"

#include <QApplication>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <random>

namespace kavra::bench {

// The phases by name; the last two need an X server (the driver starts one).
inline const QStringList previewOffscreenPhases{QStringLiteral("open"),   QStringLiteral("details"),
                                                QStringLiteral("expand"), QStringLiteral("images"),
                                                QStringLiteral("zoom"),   QStringLiteral("files")};
inline const QStringList previewDesktopPhases{QStringLiteral("inspector"), QStringLiteral("present")};

struct PreviewBenchOptions {
    HistoryOptions history;
    // The storage modes "open" runs in; "details" always runs encrypted.
    QList<SecurityMode> modes{SecurityMode::plain, SecurityMode::encrypted};
    QSet<QString> phases;
    int opens = 40;        // previews opened per mode, and floating windows presented
    int frames = 120;      // zoom, pan and scroll frames timed
    int files = 100000;    // paths of the multiple-file list
    int inspections = 10;  // inspector opens per clipboard content
};

// A model over the seeded history of `options.mode` (seeded or reused), as
// the entry builds it but without a clipboard monitor; unlocked. With
// `pasteboard` the model reads that clipboard (the inspector).
class PreviewBenchModel {
public:
    PreviewBenchModel(HistoryOptions options, const QString& scratch, std::shared_ptr<Pasteboard> pasteboard = nullptr);
    ~PreviewBenchModel();

    AppModel& model() { return *model_; }
    // A random clip of the history, fully loaded.
    ClipListItem randomClip(std::mt19937_64& random);
    // Records a copy straight into the store (bench set-up, not timed, its
    // write checkpointed) and reads its clip back fully loaded.
    ClipListItem record(const RecordCopyRequest& request);

private:
    HistoryOptions options_;
    std::unique_ptr<SeededHistory> history_;
    std::unique_ptr<AppModel> model_;
};

// MiB of /proc/self/status's field.
inline double statusMiB(const char* field) { return double(statusKiB(field).value_or(0)) / 1024.0; }
// Serves events until done() (two minutes at most, else throws naming `what`).
void waitFor(const std::function<bool()>& done, const char* what);
// A PNG of about `bytes`: noise compresses badly, so the side follows the size.
QByteArray pngOfSize(qint64 bytes);
// What the app does at idle after start-up, before any preview opens (set-up,
// untimed): hands the views the application icons and warms the preview up;
// the main window has loaded the fonts by then.
void warmUpAfterStartUp();
// Serves events for a moment, then runs the deletions the views asked for
// (deleteLater): the application's event loop runs them on its return, but
// this driver never enters one.
void settleDeletions();
// The resident size over `baseline` (MiB) as "<name>", then as "<name>_trimmed"
// once the allocator has handed its free memory back: what the app still
// holds apart from what glibc keeps for reuse.
void rssOverBaselineFigures(const QString& name, double baseline);

// Sees every paint of the application's widgets and notes whether one that
// `watched` picks was painted.
class PaintProbe : public QObject {
public:
    explicit PaintProbe(std::function<bool(QWidget*)> watched) : watched_(std::move(watched)) {
        qApp->installEventFilter(this);
    }
    ~PaintProbe() override { qApp->removeEventFilter(this); }
    // `root` or any widget inside it.
    static std::function<bool(QWidget*)> inside(QWidget* root) {
        return [root](QWidget* widget) { return widget == root || root->isAncestorOf(widget); };
    }
    bool painted() const { return painted_; }
    void reset() { painted_ = false; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && object->isWidgetType() && watched_(static_cast<QWidget*>(object)))
            painted_ = true;
        return false;
    }

private:
    std::function<bool(QWidget*)> watched_;
    bool painted_ = false;
};

// Offscreen phases; the first three return their longest GUI stall (ms).
double runOpenPhase(const PreviewBenchOptions& options, const QString& scratch);
double runDetailsPhase(const PreviewBenchOptions& options, const QString& scratch);
double runExpandPhase(const PreviewBenchOptions& options);
void runImagesPhase(const PreviewBenchOptions& options, const QString& scratch);
void runZoomPhase(const PreviewBenchOptions& options);
void runFilesPhase(const PreviewBenchOptions& options);
// On an X server.
void runInspectorPhase(const PreviewBenchOptions& options, const QString& scratch);
void runPresentPhase(const PreviewBenchOptions& options, const QString& scratch);

}  // namespace kavra::bench
