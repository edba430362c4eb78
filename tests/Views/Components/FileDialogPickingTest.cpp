/*
 * Checks which folder the default file picking opens its dialog in: the folder asked for if one is
 * given, otherwise the home folder, even while the process works from somewhere else. Each pick
 * goes through one helper, which starts it over a window, finds the dialog among the window's
 * children, reads its folder and cancels it. The helper runs no events before looking, so the
 * dialog has to exist as soon as the pick call returns.
 */
#include "Views/Components/FilePicking.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QWidget>

namespace kavra::test {
namespace {

// The dialog `pick` opened over `window`, answered with Cancel; the folder it showed.
template <typename Pick>
QString folderShownBy(QWidget& window, Pick pick) {
    int answers = 0;
    pick([&](const std::optional<QString>& file) {
        EXPECT_FALSE(file.has_value());
        ++answers;
    });
    auto* dialog = window.findChild<QFileDialog*>();
    if (!dialog) return QStringLiteral("(no dialog)");
    const QString folder = dialog->directory().absolutePath();
    dialog->reject();
    // The closed dialog goes away through a posted DeferredDelete event, which is sent here by
    // hand because no event loop is running. Without it the check below, and the next pick's
    // findChild, would still meet this dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(window.findChild<QFileDialog*>(), nullptr);
    return folder;
}

TEST(FileDialogPicking, OpensInTheFolderAskedForElseTheHomeFolderNeverTheWorkingFolder) {
    TempDir scratch;
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(scratch.path()));
    ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("exports")));
    // In absolutePath() form, so that it compares equal to the folder the helper returns.
    const QString exports = QDir(scratch.filePath(QStringLiteral("exports"))).absolutePath();
    const std::shared_ptr<FilePicking> files = FilePicking::makeDefault();
    QWidget window;

    const QStringList filters{QStringLiteral("*.kavra *.json")};
    EXPECT_EQ(folderShownBy(window,
                            [&](FilePickCompletion done) {
                                files->pickOpenFile(&window, {.nameFilters = filters, .folder = {}}, std::move(done));
                            }),
              QDir::homePath());
    EXPECT_EQ(folderShownBy(window,
                            [&](FilePickCompletion done) {
                                files->pickSaveFile(&window,
                                                    {.nameFilters = filters,
                                                     .defaultName = QStringLiteral("history.kavra"),
                                                     .defaultSuffix = QStringLiteral("kavra"),
                                                     .folder = {}},
                                                    std::move(done));
                            }),
              QDir::homePath());
    EXPECT_EQ(folderShownBy(window,
                            [&](FilePickCompletion done) {
                                files->pickSaveFile(&window,
                                                    {.nameFilters = filters,
                                                     .defaultName = QStringLiteral("history.kavra"),
                                                     .defaultSuffix = QStringLiteral("kavra"),
                                                     .folder = exports},
                                                    std::move(done));
                            }),
              exports);
    // The working folder belongs to the whole process, so later tests would inherit the scratch
    // folder.
    QDir::setCurrent(started);
}

}  // namespace
}  // namespace kavra::test
