// The file preview: what it shows for a clip, and its actions on a fake desktop.
#include "Views/Components/PreviewFileList.h"
#include "Views/Components/PreviewFileView.h"

#include "Views/Components/PreviewFilePresentation.h"
#include "fakes/FakePreviewPresenter.h"
#include "fakes/FakeWorkspace.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace kavra::test {
namespace {

using Kind = PreviewFilePresentation::Kind;

// Checks how a file clip is sorted into a kind of preview, then what the view built from it shows
// and does. The plain tests call PreviewFilePresentation::of and isVideoFile on items made by
// hand. The fixture tests build a real PreviewFileView on a fake workspace, click its buttons by
// object name and compare the text log of actions, such as "reveal " followed by a path. Opening a
// file and giving a video its source finish later through the event loop, so those tests wait
// first, while reveals and folders are checked straight after the click.
ClipListItem fileClip(const QString& path) {
    ClipListItem item;
    item.isFile = true;
    item.displayTitle = QFileInfo(path).fileName();
    item.fileURL = QUrl::fromLocalFile(path);
    return item;
}

TEST(PreviewFilePresentation, TheFirstCaseThatAppliesIsShown) {
    ClipListItem several = fileClip(QStringLiteral("/a/one.txt"));
    // fileURL is still set by fileClip, so this item fits two cases and shows that the list wins.
    several.fileURLs = QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/a/one.txt")),
                                   QUrl::fromLocalFile(QStringLiteral("/b/two.txt"))};
    ClipListItem oneInList;
    oneInList.isFile = true;
    oneInList.fileURLs = QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/a/one.txt"))};
    // The line ends in CRLF, so a split on the line feed alone would leave "/x/1\r" as the first
    // path.
    oneInList.textContent.emplace(QStringLiteral("/x/1\r\n/x/2"));
    ClipListItem textPaths;
    textPaths.isFile = true;
    // Four pieces come out of the split: the blank ones are dropped, the spaces around the second
    // path are trimmed and its ~ becomes the home folder, which leaves two paths.
    textPaths.textContent.emplace(QStringLiteral("/home/u/a.txt\n\n   ~/b.txt  \n"));
    ClipListItem onePath = textPaths;
    // Replaces the copied text. The line of spaces does not count, so one path is left, and with
    // no URL that is too little for a list.
    onePath.textContent.emplace(QStringLiteral("/home/u/a.txt\n  \n"));
    ClipListItem nothing;
    nothing.isFile = true;

    struct Case {
        const char* name;
        ClipListItem item;
        Kind kind;
        QStringList paths;
    };
    const Case cases[] = {
        {"two URLs beat the single one", several, Kind::multipleFiles, {"/a/one.txt", "/b/two.txt"}},
        {"one URL in the list falls to the text", oneInList, Kind::multipleFiles, {"/x/1", "/x/2"}},
        {"text of two paths", textPaths, Kind::multipleFiles, {"/home/u/a.txt", QDir::homePath() + "/b.txt"}},
        {"text of one path", onePath, Kind::notAvailable, {}},
        {"nothing", nothing, Kind::notAvailable, {}},
    };
    for (const Case& c : cases) {
        const PreviewFilePresentation shown = PreviewFilePresentation::of(c.item);
        EXPECT_EQ(shown.kind, c.kind) << c.name;
        EXPECT_EQ(shown.paths(), c.paths) << c.name;
        // The count has to agree with the paths in the empty case too, where both are 0.
        EXPECT_EQ(shown.count(), c.paths.size()) << c.name;
    }
    EXPECT_EQ(PreviewFilePresentation::of(fileClip(QStringLiteral("/a/x.txt"))).kind, Kind::singleFile);
}

TEST(PreviewFilePresentation, VideoFilesAreKnownByName) {
    ClipListItem folder = fileClip(QStringLiteral("/m/x.mp4"));
    // The name alone would pass as a video; the directory flag has to overrule it.
    folder.isDirectory = true;
    ClipListItem noUrl;
    noUrl.isFile = true;
    // The extension is matched whatever its case.
    EXPECT_TRUE(isVideoFile(fileClip(QStringLiteral("/m/CLIP.MOV"))));
    EXPECT_TRUE(isVideoFile(fileClip(QStringLiteral("/m/x.webm"))));
    EXPECT_FALSE(isVideoFile(folder));
    EXPECT_FALSE(isVideoFile(noUrl));
    EXPECT_FALSE(isVideoFile(fileClip(QStringLiteral("/m/notes.txt"))));
}

class PreviewFileViewTest : public ::testing::Test {
protected:
    // Permissions in extra are added to those the new file already has, so the default leaves them
    // alone. The path returned is absolute only as far as the scratch folder's is.
    QString write(const QString& name, const QByteArray& bytes, QFile::Permissions extra = {}) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        if (extra) file.setPermissions(file.permissions() | extra);
        return path;
    }
    // The workspace is set before the view is shown or clicked, so its actions land in the fake's
    // log. The caller owns the view, which must go before the fixture does.
    std::unique_ptr<PreviewFileView> make(const ClipListItem& item) {
        auto view = std::make_unique<PreviewFileView>(item);
        view->setWorkspace(desktop);
        view->resize(600, 500);
        view->show();
        return view;
    }
    // A failed ASSERT here returns from this helper only; the calling test runs on and fails at
    // its later checks.
    void click(PreviewFileView& view, const char* name) {
        auto* button = view.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    TempDir dir;
    // Each test gets a new fixture, so lowerCount and the workspace's log start afresh; within one
    // test they add up over all its views.
    FakePreviewPresenter preview;
    std::shared_ptr<FakeWorkspace> desktop = std::make_shared<FakeWorkspace>();
};

TEST_F(PreviewFileViewTest, RevealLowersThePreviewAndOpenDoesNot) {
    const QString path = write(QStringLiteral("notes.txt"), "hello");
    auto view = make(fileClip(path));
    EXPECT_EQ(view->resolvedURL(), QUrl::fromLocalFile(path));
    click(*view, "PreviewViewInFinder");
    EXPECT_EQ(preview.lowerCount, 1);
    EXPECT_EQ(desktop->fileActions, QStringList{QStringLiteral("reveal ") + path});

    // The spy has to exist before the click, and wait only counts a signal sent after it is
    // called: openHandled must come from the event loop, not from inside the click.
    QSignalSpy opened(view.get(), &PreviewFileView::openHandled);
    click(*view, "PreviewOpenFile");
    ASSERT_TRUE(opened.wait(5000));
    // Still 1 from the reveal above, so opening added nothing.
    EXPECT_EQ(preview.lowerCount, 1);
    EXPECT_EQ(desktop->fileActions.last(), QStringLiteral("open ") + path);
}

TEST_F(PreviewFileViewTest, ProgramsAndDesktopEntriesAreRevealedNeverOpened) {
    const QString script = write(QStringLiteral("run.sh"), "#!/bin/sh\necho hi\n", QFile::ExeOwner);
    // Written without an execute bit, so the permission check that would catch the script cannot
    // be what catches this one.
    const QString entry =
        write(QStringLiteral("evil.desktop"), "[Desktop Entry]\nType=Application\nName=x\nExec=touch /tmp/owned\n");
    for (const QString& path : {script, entry}) {
        desktop->fileActions.clear();
        auto view = make(fileClip(path));
        QSignalSpy opened(view.get(), &PreviewFileView::openHandled);
        click(*view, "PreviewOpenFile");
        ASSERT_TRUE(opened.wait(5000)) << path.toStdString();
        // Comparing the whole log, not just its last entry, also rules out an open before the
        // reveal.
        EXPECT_EQ(desktop->fileActions, QStringList{QStringLiteral("reveal ") + path}) << path.toStdString();
    }
}

TEST_F(PreviewFileViewTest, AFolderOpensInTheFileManagerAndSeveralFilesAreRevealedTogether) {
    ClipListItem folder = fileClip(dir.path());
    folder.isDirectory = true;
    auto view = make(folder);
    click(*view, "PreviewOpenFile");
    EXPECT_EQ(desktop->fileActions, QStringList{QStringLiteral("folder ") + dir.path()});

    ClipListItem several;
    several.isFile = true;
    several.textContent.emplace(QStringLiteral("/a/one.txt\n/b/two.txt\n/c/three.txt"));
    desktop->fileActions.clear();
    auto list = make(several);
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("PreviewFileCount"))->text(), QStringLiteral("3 files"));
    EXPECT_EQ(list->findChild<QListView*>(QStringLiteral("PreviewFileList"))->model()->rowCount(), 3);
    click(*list, "PreviewViewInFinder");
    EXPECT_EQ(desktop->fileActions, QStringList{QStringLiteral("reveal /a/one.txt|/b/two.txt|/c/three.txt")});
    // The one lowering comes from the reveal; opening the folder earlier in this test added none.
    EXPECT_EQ(preview.lowerCount, 1);

    // File URLs become paths row by row, and all of them for the reveal.
    ClipListItem urls;
    urls.isFile = true;
    urls.fileURLs = QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/a/one.txt")),
                                QUrl::fromLocalFile(QStringLiteral("/b/two words.txt"))};
    desktop->fileActions.clear();
    auto urlList = make(urls);
    const QAbstractItemModel* rows = urlList->findChild<QListView*>(QStringLiteral("PreviewFileList"))->model();
    ASSERT_EQ(rows->rowCount(), 2);
    // The space comes back as a space, not as %20: the row holds a local path, not URL text.
    EXPECT_EQ(rows->index(1, 0).data().toString(), QStringLiteral("/b/two words.txt"));
    EXPECT_EQ(rows->index(1, 0).data(PreviewFileListModel::nameRole).toString(), QStringLiteral("two words.txt"));
    EXPECT_EQ(rows->index(1, 0).data(PreviewFileListModel::folderRole).toString(), QStringLiteral("/b"));
    click(*urlList, "PreviewViewInFinder");
    EXPECT_EQ(desktop->fileActions, QStringList{QStringLiteral("reveal /a/one.txt|/b/two words.txt")});
}

TEST_F(PreviewFileViewTest, NothingToShowSaysSo) {
    ClipListItem nothing;
    nothing.isFile = true;
    auto view = make(nothing);
    auto* label = view->findChild<QLabel*>(QStringLiteral("PreviewFileNotAvailable"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("File not available."));
    EXPECT_EQ(view->findChild<QPushButton*>(), nullptr);
}

TEST_F(PreviewFileViewTest, AVideoGetsAPlayerUnderItsButtonsOnlyWhileShown) {
    // Not a real video: the player takes any regular file as its source.
    const QString path = write(QStringLiteral("clip.mp4"), QByteArray(4096, '\0'));
    const QUrl url = QUrl::fromLocalFile(path);
    auto view = make(fileClip(path));
    view->resize(600, 700);
    // The player exists before its source is set, so both are polled for, the null check first.
    const auto sourced = [&] { return view->player() && view->player()->source() == url; };
    ASSERT_TRUE(QTest::qWaitFor(sourced, 5000));
    // Delivers pending layout requests, so the heights and positions read below are settled.
    QCoreApplication::sendPostedEvents();
    PreviewVideoPlayer* player = view->player();
    EXPECT_GE(player->height(), PreviewVideoPlayer::minimumVideoHeight);
    auto* open = view->findChild<QPushButton*>(QStringLiteral("PreviewOpenFile"));
    auto* shownPath = view->findChild<QLabel*>(QStringLiteral("PreviewFilePath"));
    // Positions are mapped to the view, since widgets with different parents cannot be compared by
    // their own y.
    const auto top = [&](QWidget* widget) { return widget->mapTo(view.get(), QPoint(0, 0)).y(); };
    EXPECT_GE(top(player), top(open) + open->height());
    EXPECT_GE(top(open), top(shownPath) + shownPath->height());
    EXPECT_NE(player->mediaPlayer()->playbackState(), QMediaPlayer::PlayingState);

    // Hidden: the player and its decoder go; shown again: a new one.
    const QPointer<PreviewVideoPlayer> released(player);
    view->hide();
    EXPECT_EQ(view->player(), nullptr);
    // player() is null at once, but the object itself waits for its deferred delete, which has to
    // be delivered by name here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(released.isNull());
    view->show();
    ASSERT_TRUE(QTest::qWaitFor(sourced, 5000));

    // Another file: a new player with the new source; a file that is not a
    // video: none.
    const QString other = write(QStringLiteral("other.webm"), QByteArray(4096, '\0'));
    // If the old player is already gone this reads as null, so a new one allocated at the same
    // address is not mistaken for it.
    const QPointer<PreviewVideoPlayer> first(view->player());
    view->setItem(fileClip(other));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->player() && view->player()->source() == QUrl::fromLocalFile(other); }, 5000));
    EXPECT_NE(view->player(), first.data());
    view->setItem(fileClip(write(QStringLiteral("notes.txt"), "hello")));
    EXPECT_EQ(view->player(), nullptr);
}

TEST_F(PreviewFileViewTest, AVideoNameOnSomethingElseThanAFileIsNeverLoaded) {
    const QString fifo = dir.filePath(QStringLiteral("clip.mp4"));
    // Opening a FIFO to read can block until a writer appears, and none ever does here.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto view = make(fileClip(fifo));
    // The name alone is enough to get a player; what the path really is decides only whether it
    // gets a source.
    ASSERT_NE(view->player(), nullptr);
    // The worker's answer comes back through the event loop; a regular file
    // shown after it is sourced, so by then the FIFO's answer has landed too.
    const QString real = write(QStringLiteral("real.mp4"), QByteArray(4096, '\0'));
    PreviewFileView probe(fileClip(real));
    probe.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.player() && !probe.player()->source().isEmpty(); }, 5000));
    EXPECT_TRUE(view->player()->source().isEmpty());
}

}  // namespace
}  // namespace kavra::test
