/*
 * Shows a clip's file references with their reveal and open actions, and a player under them when
 * the file is a video. Everything that depends on the item or the language is thrown away and
 * built again by rebuild(), while the player sits in a slot of its own and survives a rebuild as
 * long as its URL stays the same. Showing, hiding, a new item and a finished resolution all lead
 * to updatePlayer() or releasePlayer(). Checks that touch the file system run on a small pool, and
 * their answers come back through the event loop, so each must allow for a view or player that has
 * since gone.
 */
#include "Views/Components/PreviewFileView.h"

#include "Models/LanguageManager.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Workspace.h"
#include "ViewModels/AppModelDependencies.h"
#include "ViewModels/PreviewPresenting.h"
#include "Views/Components/PreviewFileList.h"
#include "Views/Components/PreviewFilePresentation.h"
#include "Views/Components/PreviewVideoPlayer.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>

namespace kavra {
namespace {

// A pool of its own keeps a check that hangs on a dead mount from holding threads of the global
// pool. It is a child of the application object, so the first call must come after that object
// exists.
QThreadPool& fileCheckPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

// Runs `check` on the pool and `done` with its answer on `context`'s thread,
// unless `context` is gone by then.
template <typename T>
void offGuiThread(QObject* context, std::function<T()> check, std::function<void(T)> done) {
    // As a child of the context, the watcher dies with it, and then `done` is not called.
    auto* watcher = new QFutureWatcher<T>(context);
    // QPromise can only be moved, but the pool takes a copyable function, so the promise is
    // shared.
    auto promise = std::make_shared<QPromise<T>>();
    watcher->setFuture(promise->future());
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        // Deferred because this runs inside the watcher's own signal.
        watcher->deleteLater();
        // A promise dropped before it finished cancels its future, which ends without a result;
        // result() must not be called then.
        if (watcher->future().resultCount() > 0) done(watcher->future().result());
    });
    promise->start();
    fileCheckPool().start([promise, check = std::move(check)] {
        promise->addResult(check());
        promise->finish();
    });
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // A path may hold characters such as "<b>", which automatic detection could take for markup.
    label->setTextFormat(Qt::PlainText);
    setTextColor(label, themeOf(parent).textSecondary);
    return label;
}

QPushButton* actionButton(const QString& text, const QString& symbol, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Drawn in the colour of the button's own label, which the theme leaves
    // to the platform's button.
    button->setIcon(symbolIcon(symbol, button->palette().color(QPalette::ButtonText), 16));
    button->setObjectName(name);
    return button;
}

}  // namespace

PreviewFileView::PreviewFileView(const ClipListItem& item, QWidget* parent) : QWidget(parent), item_(item) {
    setObjectName(QStringLiteral("PreviewFileView"));
    // The player keeps its height in a short window: the column scrolls
    // rather than squeezing it.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    column_ = new QVBoxLayout(body);
    playerSlot_ = new QWidget(body);
    scroll->setWidget(body);
    // setWidget fills the body's background; the window's shows through.
    body->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(12);
    auto* slotLayout = new QVBoxLayout(playerSlot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    column_->addWidget(playerSlot_, 1);
    column_->addStretch(0);
    // The observer is removed in the destructor; the guarded pointer also covers a callback that
    // arrives once the view is gone.
    QPointer<PreviewFileView> self(this);
    // Every text is looked up again in the new language.
    languageObserver_ = NotificationCenter::shared().addObserver(kLanguageDidChangeNotification, [self] {
        if (self) self->rebuild();
    });
    // Must come last: it inserts into column_ and sets the stretch of playerSlot_, which have to
    // exist by now.
    rebuild();
}

PreviewFileView::~PreviewFileView() { NotificationCenter::shared().removeObserver(languageObserver_); }

void PreviewFileView::setItem(const ClipListItem& item) {
    // Compared before item_ is overwritten. With the same URL, as when the fully loaded form of a
    // clip arrives, the resolution is kept and a running player goes on.
    const bool fileChanged = item.fileURL != item_.fileURL;
    item_ = item;
    rebuild();
    if (fileChanged) resolveCurrentFileIfNeeded(true);
}

void PreviewFileView::setWorkspace(std::shared_ptr<Workspace> workspace) { workspace_ = std::move(workspace); }

// With no workspace set, the first action takes the live desktop's and keeps it for later ones.
Workspace& PreviewFileView::workspace() {
    if (!workspace_) workspace_ = liveDesktopWorkspace();
    return *workspace_;
}

void PreviewFileView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    resolveCurrentFileIfNeeded(false);
    // Needed although a resolution updates the player too: when the view is shown again with the
    // same file, the resolution returns early, and only this call makes the player that hiding
    // released.
    updatePlayer();
}

void PreviewFileView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A new token makes the answer of a resolution still under way stale, so it is dropped on
    // arrival.
    resolutionToken_ = QUuid::createUuid();
    // The player holds a decoder and the file; it is made again on showing.
    releasePlayer();
}

// Hides the player at once but deletes it later. player_ is cleared here and not left to the
// deletion, so updatePlayer() can put a new player in the slot within the same turn.
void PreviewFileView::releasePlayer() {
    if (player_) {
        player_->hide();
        player_->deleteLater();
    }
    player_ = nullptr;
}

void PreviewFileView::rebuild() {
    if (content_) content_->deleteLater();
    auto* content = new QWidget(this);
    content_ = content;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const PreviewFilePresentation shown = PreviewFilePresentation::of(item_);
    switch (shown.kind) {
        case PreviewFilePresentation::Kind::multipleFiles: {
            auto* count = new QLabel(localized(QStringLiteral("%@ files"), {QString::number(shown.count())}), content);
            count->setObjectName(QStringLiteral("PreviewFileCount"));
            count->setFont(textFont(TextStyle::headline));
            column->addWidget(count);
            auto* reveal = actionButton(localized(QStringLiteral("View in file manager")), QStringLiteral("folder"),
                                        QStringLiteral("PreviewViewInFinder"), content);
            // The handler keeps the presentation and makes the full list of paths only on a click,
            // so a clip of many files costs nothing here.
            connect(reveal, &QPushButton::clicked, this, [this, shown] { revealAll(shown.paths()); });
            column->addWidget(reveal, 0, Qt::AlignLeft);
            column->addWidget(new PreviewFileList(shown, content), 1);
            break;
        }
        case PreviewFilePresentation::Kind::singleFile: {
            const QUrl url = shown.single;
            auto* path = secondaryLabel(url.toLocalFile(), content);
            path->setObjectName(QStringLiteral("PreviewFilePath"));
            QFont mono = textFont(TextStyle::callout);
            mono.setFamily(QStringLiteral("monospace"));
            mono.setStyleHint(QFont::Monospace);
            path->setFont(mono);
            path->setWordWrap(true);
            // Room for two lines of the path and 2 spare pixels; a longer path is cut off in the
            // view.
            path->setMaximumHeight(QFontMetrics(mono).lineSpacing() * 2 + 2);
            path->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(path);
            auto* buttons = new QHBoxLayout();
            buttons->setSpacing(12);
            auto* reveal = actionButton(localized(QStringLiteral("View in file manager")), QStringLiteral("folder"),
                                        QStringLiteral("PreviewViewInFinder"), content);
            connect(reveal, &QPushButton::clicked, this, [this, url] { revealSingle(url); });
            buttons->addWidget(reveal);
            auto* open = actionButton(localized(QStringLiteral("Open")), QStringLiteral("chevron.right"),
                                      QStringLiteral("PreviewOpenFile"), content);
            connect(open, &QPushButton::clicked, this, [this, url] { this->open(url); });
            buttons->addWidget(open);
            buttons->addStretch();
            column->addLayout(buttons);
            break;
        }
        case PreviewFilePresentation::Kind::notAvailable: {
            auto* none = secondaryLabel(localized(QStringLiteral("File not available.")), content);
            none->setObjectName(QStringLiteral("PreviewFileNotAvailable"));
            column->addWidget(none);
            break;
        }
    }
    // A clip can have both a list and a player, when it holds several files and its own fileURL
    // names a video. The spare height goes to the list only when there is no video: stretch 1 for
    // the content and 0 for the slot, otherwise 0 and 1.
    const bool listFills = shown.kind == PreviewFilePresentation::Kind::multipleFiles && !isVideoFile(item_);
    // Index 0 keeps the content above the player slot, which stays in the column across rebuilds.
    column_->insertWidget(0, content, listFills ? 1 : 0);
    column_->setStretchFactor(playerSlot_, listFills ? 0 : 1);
    updatePlayer();
}

// Without a URL, forgets the resolution; with one already resolved, does nothing unless `reset` is
// set; otherwise starts anew. Each start takes a fresh token, and an answer carrying an older one
// is ignored.
void PreviewFileView::resolveCurrentFileIfNeeded(bool reset) {
    if (!item_.fileURL) {
        resolvedURL_.reset();
        resolvedURLSource_.reset();
        resolutionToken_ = QUuid::createUuid();
        return;
    }
    if (!reset && resolvedURLSource_ == item_.fileURL) return;
    const QUuid token = QUuid::createUuid();
    // Stored before ensureLocal(), which may answer before it returns; set afterwards, the
    // comparison would reject that answer.
    resolutionToken_ = token;
    resolvedURL_.reset();
    resolvedURLSource_.reset();
    const QUrl url = *item_.fileURL;
    ensureLocal(url, [this, token, url](std::optional<QUrl> result) {
        if (resolutionToken_ != token) return;
        resolvedURL_ = result;
        // The source is recorded even if the result is empty, so resolvedURL_ has to be tested as
        // well before it is used.
        resolvedURLSource_ = url;
        updatePlayer();
    });
}

// Calls `completion` before returning, so callers must have their state in place first.
void PreviewFileView::ensureLocal(const QUrl& url, const std::function<void(std::optional<QUrl>)>& completion) {
    // No Linux file system marks a file as a placeholder to be fetched on
    // request, so every file counts as local.
    completion(url);
}

void PreviewFileView::revealSingle(const QUrl& url) {
    ensureLocal(url, [this](std::optional<QUrl> local) {
        if (!local) return;
        PreviewPresenting::shared().lowerPanel();
        workspace().revealPaths({local->toLocalFile()});
    });
}

void PreviewFileView::revealAll(const QStringList& paths) {
    PreviewPresenting::shared().lowerPanel();
    workspace().revealPaths(paths);
}

void PreviewFileView::open(const QUrl& url) {
    ensureLocal(url, [this](std::optional<QUrl> local) {
        if (!local) return;
        // The path is copied for the worker and its answer, so an item that changes meanwhile does
        // not redirect this Open.
        const QString path = local->toLocalFile();
        // A clip already known to be a folder needs no check, so openHandled() is emitted before
        // open() returns; in the other cases it follows from the event loop.
        if (item_.isDirectory) {
            workspace().openFolder(path);
            emit openHandled();
            return;
        }
        // Whether it is a program is read off the GUI thread.
        QPointer<PreviewFileView> self(this);
        offGuiThread<OpenTarget>(
            this, [path] { return classifyOpenTarget(path); },
            [self, path](OpenTarget target) {
                if (!self) return;
                switch (target) {
                    case OpenTarget::folder: self->workspace().openFolder(path); break;
                    case OpenTarget::revealOnly:
                        // Never started: xdg-open would run a desktop entry's Exec.
                        PreviewPresenting::shared().lowerPanel();
                        self->workspace().revealPaths({path});
                        break;
                    case OpenTarget::document:
                    case OpenTarget::missing: self->workspace().openFile(path); break;
                }
                emit self->openHandled();
            });
    });
}

// Brings the player in line with the item and the visibility. It may be called at any time and
// repeatedly: a call that finds the right player in place changes nothing.
void PreviewFileView::updatePlayer() {
    const bool wanted = isVisible() && isVideoFile(item_);
    // A resolution of the previous file is not this file's.
    const bool resolvedHere = resolvedURL_ && resolvedURLSource_ == item_.fileURL;
    // After a change from a.mkv to b.mkv, rebuild() gets here while the resolution is still that
    // of a.mkv; the sources differ, so b.mkv's own URL is used.
    const std::optional<QUrl> url = resolvedHere ? resolvedURL_ : item_.fileURL;
    if (!wanted || !url) {
        releasePlayer();
        return;
    }
    // The requested URL is kept on the player because its source is set only later, or not at all
    // if the check fails. Comparing it here stops rebuilds and repeated shows from restarting
    // playback.
    if (player_ && player_->property("kavraRequested").toUrl() == *url) return;
    releasePlayer();
    auto* player = new PreviewVideoPlayer(playerSlot_);
    player->setProperty("kavraRequested", *url);
    playerSlot_->layout()->addWidget(player);
    player_ = player;
    // The source waits until a worker has seen a regular file: a FIFO named
    // like a video would block whoever opens it.
    const QString path = url->toLocalFile();
    QPointer<PreviewVideoPlayer> target(player);
    offGuiThread<bool>(
        this, [path] { return QFileInfo(path).isFile(); },
        [target, url = *url](bool regular) {
            // The player may have been deleted during the check, which leaves `target` null. If
            // the path is not a regular file, the player stays without a source.
            if (target && regular) target->setSource(url);
        });
}

}  // namespace kavra
