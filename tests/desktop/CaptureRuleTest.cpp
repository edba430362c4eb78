// A capture rule made in the Privacy section against a real X server: the
// hosted model captures another client's copies with a test application in
// front, whose desktop entry lies in the scratch data folder. "Ignore" keeps
// its copies out of the history; "Treat as Sensitive", chosen in the rule's
// row, records the next one masked.
#include "HostedModel.h"

#include "Services/Storage/ClipStoring.h"
#include "ViewModels/Theme.h"
#include "Views/Components/PrivacySettingsView.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>

namespace kavra {
namespace {

using namespace std::chrono_literals;

const QString kNotesId = QStringLiteral("org.example.Notes");

class CaptureRuleDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        entryPath =
            test::desktop().dataHome() + QStringLiteral("/applications/") + kNotesId + QStringLiteral(".desktop");
        QDir().mkpath(QFileInfo(entryPath).path());
        QFile entry(entryPath);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        entry.write("[Desktop Entry]\nType=Application\nExec=/bin/false\nName=Notes\nStartupWMClass=Notes\n");
        entry.close();
        notesWindow =
            test::startHelperWindow(notes, "kavra_testwindow",
                                    {QStringLiteral("--class"), QStringLiteral("notes,Notes"),
                                     QStringLiteral("--title"), QStringLiteral("Notes"), QStringLiteral("--own-pid")});
        ASSERT_FALSE(notesWindow.isEmpty());
        model = test::makeHostedModel(QStringLiteral("support"), test::HostedClipboard::live);
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return model->monitor() != nullptr; }));
        view = std::make_unique<PrivacySettingsView>(*model, Theme::light());
        view->show();
        // The window manager gives a new window the focus once it maps it:
        // Notes is activated after that, or the view takes the focus back.
        ASSERT_TRUE(test::waitUntil([&] { return view->isActiveWindow(); }));
        ASSERT_TRUE(test::activateWindow(notesWindow, test::XdotoolWait::servingEvents));
    }

    void TearDown() override {
        view.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        notes.stop(0ms);
    }

    // The newest recorded clip with this text, if any.
    std::optional<ClipListItem> recorded(const QByteArray& text) {
        const QList<ClipListItem> items = test::offMainThread(
            [&] { return model->store()->fetchRecentEvents(20, 0, ClipSortMode::lastCopy, ClipFilterMode::all); });
        for (const ClipListItem& item : items)
            if (item.textContent == QString::fromUtf8(text)) return item;
        return std::nullopt;
    }

    QString entryPath;
    test::ChildProcess notes;
    QString notesWindow;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<PrivacySettingsView> view;
};

TEST_F(CaptureRuleDesktopTest, IgnoreKeepsCopiesOutAndSensitiveRecordsThemMasked) {
    EXPECT_TRUE(entryPath.startsWith(test::desktop().scratchPath()));
    EXPECT_TRUE(QFileInfo::exists(entryPath));
    // The model names a copy's source from the activations it has seen, and
    // a loaded one may see Notes come to the front after xclip's copy: probes
    // are copied until one is Notes'.
    int probes = 0;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QByteArray probe = "front probe " + QByteArray::number(++probes);
            return test::xclipCopy(probe) && test::waitUntil([&] { return recorded(probe).has_value(); }) &&
                   recorded(probe)->appBundle == kNotesId;
        },
        60s));
    // The source is attributed first, with no rule.
    ASSERT_TRUE(test::xclipCopy("before any rule"));
    ASSERT_TRUE(test::waitUntil([&] { return recorded("before any rule").has_value(); }, 10000ms));
    EXPECT_EQ(recorded("before any rule")->appBundle, kNotesId);

    view->findChild<QLineEdit*>(QStringLiteral("AppPolicyBundleIdField"))->setText(kNotesId);
    view->findChild<QLineEdit*>(QStringLiteral("AppPolicyAppNameField"))->setText(QStringLiteral("Notes"));
    auto* action = view->findChild<QComboBox*>(QStringLiteral("AppPolicyActionPicker"));
    action->setCurrentIndex(0);
    emit action->activated(0);
    view->findChild<QPushButton*>(QStringLiteral("AppPolicyAddButton"))->click();
    ASSERT_EQ(model->appCapturePolicies().size(), 1);
    EXPECT_EQ(model->appCapturePolicies().first().action, AppCapturePolicyAction::ignore);

    ASSERT_TRUE(test::activateWindow(notesWindow));
    ASSERT_TRUE(test::xclipCopy("ignored copy"));
    ASSERT_TRUE(test::xclipCopy("after the ignored copy"));
    // Neither is taken in; the monitor has had several polls to see them.
    test::waitUntil([] { return false; }, 2000ms);
    EXPECT_FALSE(recorded("ignored copy"));
    EXPECT_FALSE(recorded("after the ignored copy"));

    const QString rowPicker = QStringLiteral("AppPolicyRuleAction_") + model->appCapturePolicies().first().bundleId;
    auto* rowAction = view->findChild<QComboBox*>(rowPicker);
    ASSERT_NE(rowAction, nullptr);
    rowAction->setCurrentIndex(1);
    emit rowAction->activated(1);
    ASSERT_EQ(model->appCapturePolicies().first().action, AppCapturePolicyAction::sensitive);

    ASSERT_TRUE(test::activateWindow(notesWindow));
    ASSERT_TRUE(test::xclipCopy("sensitive copy"));
    ASSERT_TRUE(test::waitUntil([&] { return recorded("sensitive copy").has_value(); }, 10000ms));
    const ClipListItem item = *recorded("sensitive copy");
    EXPECT_EQ(item.appBundle, kNotesId);
    EXPECT_TRUE(model->isSensitiveItem(item));
    model->setSensitiveRevealRequiresAuth(true);
    model->relockSensitiveContentAccess();
    EXPECT_TRUE(model->isSensitiveItemLocked(item));
}

}  // namespace
}  // namespace kavra
