#include "Application/KavraClipboardManagerApp.h"

#include "Application/AppDelegate.h"
#include "Application/AppSettingsCoordinator.h"
#include "Application/AppWindows.h"
#include "Application/MigrationPasswordPromptCoordinator.h"
#include "Application/PreviewCoordinator.h"
#include "Application/QuitShortcut.h"
#include "Application/ShellWindowActions.h"
#include "Application/StatusItemController.h"
#include "Models/LanguageManager.h"
#include "Platform/FileRevealing.h"
#include "Platform/HotKeyRegistrar.h"
#include "Platform/JobControlSignals.h"
#include "Platform/Linux/EffectSoundPlayer.h"
#include "Platform/Linux/LinuxDesktopServices.h"
#include "Platform/Linux/TextRecognitionProcess.h"
#include "Platform/Linux/X11/X11IdleTime.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Services/System/InstalledAppSuggestionProvider.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppModelDependencies.h"
#include "ViewModels/AppPreferences.h"
#include "Views/Components/InstalledAppIcons.h"
#include "Views/Components/PreviewWarmUp.h"
#include "Views/ContentView.h"
#include "Views/MainWindow.h"
#include "Views/PasswordDeviceOwnerAuthenticator.h"
#include "Views/SidebarSetup.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace kavra {
namespace {

class WorkspaceFileRevealer final : public FileRevealing {
public:
    explicit WorkspaceFileRevealer(std::shared_ptr<Workspace> workspace) : workspace_(std::move(workspace)) {}
    void revealFile(const QString& filePath) override { workspace_->reveal(filePath); }

private:
    std::shared_ptr<Workspace> workspace_;
};

}  // namespace

KavraClipboardManagerApp::KavraClipboardManagerApp(UITestConfig config, ProcessInfo processInfo, AppDelegate& delegate,
                                                   QObject* parent)
    : QObject(parent), uiTestConfig_(std::move(config)), processInfo_(std::move(processInfo)), delegate_(delegate) {
    LanguageManager::shared();
    // One clipboard, window list and keyboard for the whole process: capture,
    // copy-back, the sidebar, the preview and the shell compare each other's
    // counts and reports.
    desktop_ = makeLinuxDesktopWithInput();
    // Ctrl+Z never leaves the desktop's keyboard with a stopped process: the
    // hot key and any capture are let go before the stop.
    if (desktop_.hotKeys) {
        const std::weak_ptr<HotKeyRegistrar> keyboard = desktop_.hotKeys;
        JobControlSignals::install({
            .beforeStop =
                [keyboard](int) {
                    if (const auto held = keyboard.lock()) held->letGoOfKeyboard();
                },
            .afterContinue =
                [keyboard](int) {
                    if (const auto held = keyboard.lock()) held->takeKeyboardBack();
                },
        });
    }
    // Its application icons for the rows and the preview's header too.
    installAppIconProvider(desktop_.appIconProvider);
    // The floating preview answers the sidebar and the model from here on; in
    // an automated run it keeps the keyboard.
    PreviewCoordinator::makeShared(desktop_.workspace, uiTestConfig_.isUITest ? PreviewActivation::keepFocus
                                                                              : PreviewActivation::returnToPrevious);
    // So is the migration window, before the model can present it.
    MigrationPasswordPromptCoordinator::shared();
    // The "@" filter's scanner, which both result lists share.
    InstalledAppSuggestionProvider::installShared(
        std::make_shared<InstalledAppSuggestionProvider>(InstalledAppSuggestionProvider::Options{
            .applications = desktop_.installedApplications,
            .runningApplications = [workspace = desktop_.workspace] { return workspace->runningApplications(); }}));
    // The settings window's owner; an automated run keeps its activation
    // policy regular throughout and lets the test driver prompt the page.
    SettingsWindowEnvironment settings = SettingsWindowEnvironment::live();
    settings.automatedRun = uiTestConfig_.isUITest;
    AppSettingsCoordinator::makeShared(std::move(settings));
    uiTestStartupLog(QStringLiteral("KavraClipboardManagerApp init start"), processInfo_.arguments);
    const bool isUITest = uiTestConfig_.isUITest;

    // A missing or non-Boolean value means on.
    const bool autoCheck = UserDefaults::standard().boolValue(AppModel::autoCheckUpdatesEnabledKey).value_or(true);
    updater_ = std::make_unique<UpdateController>(UpdateController::Options{
        .feedUrl = UpdateController::configuredFeedUrl(),
        .currentVersion = QVersionNumber::fromString(QCoreApplication::applicationVersion()),
        .startUpdater = !isUITest,
    });
    if (!isUITest) updater_->setAutomaticallyChecksForUpdates(autoCheck);
    connect(updater_.get(), &UpdateController::checkFinished, this, &KavraClipboardManagerApp::showUpdateResult);
    NotificationCenter::shared().addObserver(AppModel::autoCheckUpdatesChangedNotification,
                                             [this](const QVariant& object) {
                                                 if (object.typeId() == QMetaType::Bool)
                                                     updater_->setAutomaticallyChecksForUpdates(object.toBool());
                                             });
    NotificationCenter::shared().addObserver(AppModel::checkForUpdatesNowNotification, [this] {
        if (updater_->canCheckForUpdates()) updater_->checkForUpdates();
    });

    if (isUITest) {
        const auto line = QStringLiteral("Launching in UITest mode (reset=%1)\nUITest paths: db=%2 blobs=%3 state=%4\n")
                              .arg(uiTestConfig_.resetOnLaunch ? QStringLiteral("true") : QStringLiteral("false"),
                                   uiTestConfig_.dbPath, uiTestConfig_.blobsPath, uiTestConfig_.stateDumpPath);
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
        AppModel::setAppSupportOverride(uiTestConfig_.dataDirectory());
        model();
        uiTestStartupLog(QStringLiteral("KavraClipboardManagerApp init configured UITest model"),
                         processInfo_.arguments);
    }
    // The tray menu's quit key, in every window of ours, automated runs included.
    quitShortcut_ = std::make_unique<QuitShortcut>([] { StatusItemController::shared().quit(); });
    delegate_.uiTestModel = [this]() -> AppModel* { return model_.get(); };
    delegate_.makeMainWindow = [this] { showMainWindow(); };
    connect(&StatusItemController::shared(), &StatusItemController::mainWindowRequested, this,
            &KavraClipboardManagerApp::showMainWindow);
    uiTestStartupLog(QStringLiteral("KavraClipboardManagerApp init complete"), processInfo_.arguments);
}

KavraClipboardManagerApp::~KavraClipboardManagerApp() {
    if (mainWindow_) {
        mainWindow_->removeEventFilter(this);
        delete mainWindow_.data();
    }
    StatusItemController::shared().configure(nullptr, {});
}

AppModel& KavraClipboardManagerApp::model() {
    if (!model_) {
        AppModelOptions options;
        if (uiTestConfig_.isUITest) options.uiTestConfig = uiTestConfig_;
        options.dependencies = AppModelDependencies::makeLive(desktop_);
        options.pasteboard = desktop_.pasteboard;
        options.idleTime = std::make_shared<X11IdleTime>();
        options.deviceOwnerAuthenticator = std::make_shared<PasswordDeviceOwnerAuthenticator>();
        options.soundPlayer = std::make_shared<EffectSoundPlayer>();
        options.fileRevealer = std::make_shared<WorkspaceFileRevealer>(desktop_.workspace);
        options.isMainWindowVisible = [] {
            for (QWidget* window : AppWindows::normalWindows())
                if (window->isVisible() && !window->isMinimized()) return true;
            return false;
        };
        options.arguments = processInfo_.arguments;
        options.sidebarManager = &SidebarManager::shared();
        // Process-wide, never destroyed: the record does not own it.
        options.dependencies->hotkeyManager =
            std::shared_ptr<SidebarHotkeyManaging>(std::shared_ptr<void>(), &SidebarHotkeyManager::shared());
        options.dependencies->textRecognizer =
            std::make_shared<TextRecognitionProcess>(TextRecognitionProcess::ownExecutable());
        model_ = std::make_unique<AppModel>(std::move(options));
        // The hot key, the sidebar's keyboard and its panel, once per process.
        setUpSidebar(*model_, SidebarHotkeyManager::shared(), desktop_, ShellWindowActions::forSidebar(),
                     UITestLaunchEnvironment::globalHotKeyEnabled(processInfo_) ? GlobalHotKey::registered
                                                                                : GlobalHotKey::off);
    }
    return *model_;
}

void KavraClipboardManagerApp::prepareForQuit(const CaptureQuitPacing& pacing) {
    // A press of the hot key while the quit waits for the capture goes to
    // the window in front at once, instead of waiting for a main thread that
    // will not take it up. For good: a Ctrl+Z during the wait and the
    // continue after it do not take it back.
    if (desktop_.hotKeys) desktop_.hotKeys->letGoOfKeyboardForGood();
    if (model_) model_->prepareForQuit(pacing);
}

MainWindow* KavraClipboardManagerApp::mainWindow() const { return mainWindow_.data(); }

void KavraClipboardManagerApp::showMainWindow() {
    if (!mainWindow_) {
        mainWindow_ = new MainWindow(model(), MainWindowOptions{.appearance = nullptr,
                                                                .actions = ShellWindowActions::forMainWindow(),
                                                                .accessibility = desktop_.accessibility,
                                                                .workspace = desktop_.workspace});
        mainWindow_->setAttribute(Qt::WA_QuitOnClose, true);
        mainWindow_->installEventFilter(this);
    }
    AppWindows::bringToFront(mainWindow_);
}

bool KavraClipboardManagerApp::startWithoutMainWindow() {
    if (uiTestConfig_.isUITest) return false;
    AppModel& appModel = model();
    if (appModel.showModePicker() || appModel.showOnboarding()) return false;
    firstAppearance();
    return true;
}

bool KavraClipboardManagerApp::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the window may be half destroyed when its last events come.
    if (event->type() == QEvent::Show && watched == static_cast<QObject*>(mainWindow_.get())) {
        // After the show completes, as a view's first-appearance action runs.
        QTimer::singleShot(0, this, &KavraClipboardManagerApp::firstAppearance);
    }
    return QObject::eventFilter(watched, event);
}

void KavraClipboardManagerApp::firstAppearance() {
    AppModel& appModel = model();
    const bool isUITest = uiTestConfig_.isUITest;
    delegate_.setAppModel(&appModel);
    AppSettingsCoordinator::shared().setAppModel(&appModel);
    appModel.preferences().refreshLoginItemStatus();
    appModel.resumeClipboardMonitoringIfNeeded();
    bindUpdaterAvailabilityIfNeeded();
    applyActivationPolicy();
    if (!isUITest) {
        StatusItemController::shared().configure(&appModel, [this] {
            if (updater_->canCheckForUpdates()) updater_->checkForUpdates();
        });
    } else {
        delegate_.ensureUITestMainWindowVisible(50);
    }
    // The sidebar's panel, made once the main window has painted: the hot
    // key's first showing then maps it as quickly as the later ones.
    warmUpAfter(std::chrono::milliseconds(150), [this] {
        if (model_) model_->sidebarManager().preparePanel();
    });
    if (!isUITest) {
        // Built once per process and never hidden while on screen (the
        // coordinator's rule), so a settings window the user has open stays.
        warmUpAfter(std::chrono::milliseconds(350),
                    [] { AppSettingsCoordinator::shared().prewarmSettingsWindowIfNeeded(); });
    }
    if (!previewWarmUpScheduled_) {
        previewWarmUpScheduled_ = true;
        // At idle, after the settings window's: the first preview then opens
        // as quickly as the later ones.
        warmUpAfter(std::chrono::milliseconds(700), [this] {
            if (mainWindow_ && mainWindow_->contentView()) warmUpPreview(mainWindow_->contentView()->activeTheme());
        });
    }
    if (!policyObserved_) {
        policyObserved_ = true;
        for (auto signal : {&AppPreferences::hideDockIconChanged, &AppPreferences::showMenuBarIconChanged})
            connect(&appModel.preferences(), signal, this, &KavraClipboardManagerApp::applyActivationPolicy);
        // A monitor missing while the app was in the background (a failed
        // start, a store opened late) is started when the user comes back.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && model_) model_->resumeClipboardMonitoringIfNeeded();
        });
    }
}

// Each warm-up holds the main thread for a while: one due while the keys typed
// after a hot key wait for its press to be handled comes after that press.
void KavraClipboardManagerApp::warmUpAfter(std::chrono::milliseconds delay, std::function<void()> work) {
    QTimer::singleShot(delay, this, [this, work = std::move(work)]() mutable {
        if (desktop_.hotKeys && desktop_.hotKeys->isHoldingKeys())
            warmUpAfter(hotKeyWaitStep, std::move(work));
        else
            work();
    });
}

void KavraClipboardManagerApp::bindUpdaterAvailabilityIfNeeded() {
    AppModel& appModel = model();
    if (uiTestConfig_.isUITest) {
        appModel.preferences().setCanCheckForUpdates(false);
        return;
    }
    appModel.preferences().setCanCheckForUpdates(updater_->canCheckForUpdates());
    if (updaterAvailabilityBound_) return;
    updaterAvailabilityBound_ = true;
    connect(updater_.get(), &UpdateController::canCheckForUpdatesChanged, &appModel, &AppModel::setCanCheckForUpdates);
}

void KavraClipboardManagerApp::applyActivationPolicy() {
    const bool accessory = !uiTestConfig_.isUITest && model().hideDockIcon();
    ActivationPolicy::shared().set(accessory ? ActivationPolicy::Policy::accessory : ActivationPolicy::Policy::regular);
}

void KavraClipboardManagerApp::showUpdateResult(const UpdateCheckResult& result, UpdateCheckOrigin origin) {
    using Outcome = UpdateCheckResult::Outcome;
    if (origin == UpdateCheckOrigin::automatic && result.outcome != Outcome::updateAvailable) return;
    if (updateResultBox_) updateResultBox_->close();
    auto* box = new QMessageBox(result.outcome == Outcome::failed ? QMessageBox::Warning : QMessageBox::Information,
                                localized(QStringLiteral("Software Update")),
                                localized(result.message, result.messageArguments));
    box->setObjectName(QStringLiteral("UpdateResultDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    if (result.item && result.outcome == Outcome::updateAvailable) {
        // Notes come from the network: plain text only, never markup or links.
        box->setInformativeText(localized(QStringLiteral("Version %@"), {result.item->version.toString()}) +
                                QStringLiteral("\n\n") + result.item->notes);
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
        const QUrl link = result.item->link;
        QPushButton* open = box->addButton(localized(QStringLiteral("Open Download Page")), QMessageBox::AcceptRole);
        connect(open, &QPushButton::clicked, box, [link] {
            if (isOpenableUpdateLink(link)) QDesktopServices::openUrl(link);
        });
    }
    box->addButton(QMessageBox::Close);
    updateResultBox_ = box;
    box->show();
    AppWindows::bringToFront(box);
}

}  // namespace kavra
