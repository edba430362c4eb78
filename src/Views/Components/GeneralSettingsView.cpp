/*
 * Builds the general settings page as a column of groups and keeps its controls in step with the
 * preferences model. Data runs in a loop: a user's click or choice calls a setter on the model,
 * the model's change signals run refresh(), and refresh() writes the model's values back into the
 * controls. Colours take a separate path, from a theme change event to restyle(). Both refresh()
 * and restyle() use the child widgets without null checks, so the constructor calls them last. The
 * handlers test model_ before using it.
 */
#include "Views/Components/GeneralSettingsView.h"

#include "Models/AppLanguage.h"
#include "Models/LanguageManager.h"
#include "Models/ThemeMode.h"
#include "Services/System/UpdateController.h"
#include "ViewModels/AppPreferences.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/SettingsComponents.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavra {

// Gives the English source text and does not translate it here. The switch has no default, so a
// compiler can warn when a new status lacks a text; the empty return after it is reached for a
// value outside the enum.
QString loginItemSubtitle(LoginItemStatus status) {
    switch (status) {
        case LoginItemStatus::enabled: return QStringLiteral("Kavra will open automatically when you sign in.");
        case LoginItemStatus::disabled: return QStringLiteral("Open Kavra automatically when you sign in.");
        case LoginItemStatus::requiresApproval:
            return QStringLiteral("Approval is required in your desktop's startup settings.");
        case LoginItemStatus::unavailable: return QStringLiteral("Launch at login is unavailable on this computer.");
    }
    return {};
}

// The second text explains why the toggle is greyed: refresh() disables hiding the taskbar icon
// while the tray icon is off, since the user would otherwise have neither to reach the app by.
QString hideDockSubtitle(bool showMenuBarIcon) {
    return showMenuBarIcon ? QStringLiteral("Run primarily from the system tray.")
                           : QStringLiteral("Requires the system tray icon so Quit and Settings stay reachable.");
}

// An empty part gets a placeholder: "2.1" and "45" give "2.1 (45)", two empty strings give
// "Unknown (?)". Both values go into one arg() call, so a "%2" inside the first would not be
// replaced by the second.
QString versionString(const QString& shortVersion, const QString& build) {
    return QStringLiteral("%1 (%2)").arg(shortVersion.isEmpty() ? QStringLiteral("Unknown") : shortVersion,
                                         build.isEmpty() ? QStringLiteral("?") : build);
}

namespace {

SettingsToggle* makeToggle(const QString& objectName, QWidget* parent) {
    auto* toggle = new SettingsToggle(parent);
    toggle->setObjectName(objectName);
    return toggle;
}

QPushButton* makeBorderedButton(const QString& title, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    kavraCursor(button);
    return button;
}

}  // namespace

// The options are moved into options_ in the initializer list, so the body must read options_; the
// parameter of nearly the same name is left in a moved-from state.
GeneralSettingsView::GeneralSettingsView(AppPreferences& model, const Theme& theme, GeneralSettingsOptions options,
                                         QWidget* parent)
    : QWidget(parent), model_(&model), options_(std::move(options)) {
    setObjectName(QStringLiteral("GeneralSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    auto* appearance = new SettingsGroup(QStringLiteral("Appearance"), theme, this);
    appearance->addRow(new SettingsRow(QStringLiteral("Theme"), QStringLiteral("Choose your preferred appearance."),
                                       theme, makeThemePicker(), appearance));
    appearance->addRow(new SettingsDivider(theme, appearance));
    languagePicker_ = makeSettingsPicker(QStringLiteral("AppLanguagePicker"), 140, this);
    languagePicker_->setAccessibleName(localized(QStringLiteral("Language")));
    // Items are added in the order of allAppLanguages, so an item's index is also its index in
    // that array, which the handler below relies on. The raw value stored with it is what
    // refresh() searches for.
    for (AppLanguage language : allAppLanguages) languagePicker_->addItem(displayName(language), rawValue(language));
    // Choosing the language already in effect still assigns it (and reloads it).
    connect(languagePicker_, &QComboBox::activated, this, [this](int index) {
        if (model_ && index >= 0 && index < int(allAppLanguages.size())) model_->setAppLanguage(allAppLanguages[index]);
    });
    appearance->addRow(new SettingsRow(QStringLiteral("Language"), QStringLiteral("Override app display language."),
                                       theme, languagePicker_, appearance));
    column->addWidget(appearance);

    auto* feedback = new SettingsGroup(QStringLiteral("Feedback"), theme, this);
    copySoundToggle_ = makeToggle(QStringLiteral("CopySoundToggle"), this);
    // Here and for the other toggles the handler hangs on clicked, the user's own action, and
    // passes the new state to the model. The control is brought in line again by refresh() when
    // the model reports the change.
    connect(copySoundToggle_, &SettingsToggle::clicked, this, [this](bool on) {
        if (model_) model_->setCopySoundEnabled(on);
    });
    feedback->addRow(new SettingsRow(QStringLiteral("Sound on Copy"), QStringLiteral("Audible feedback on capture."),
                                     theme, copySoundToggle_, feedback));
    // Kept as a member because refresh() hides it together with the sound row; hiding the row
    // alone would leave a divider at the end of the group.
    soundDivider_ = new SettingsDivider(theme, feedback);
    feedback->addRow(soundDivider_);
    auto* soundControls = new QWidget(this);
    auto* soundLine = new QHBoxLayout(soundControls);
    soundLine->setContentsMargins(0, 0, 0, 0);
    soundPicker_ = makeSettingsPicker(QStringLiteral("CopySoundPicker"), 120, soundControls);
    // The name serves as both label and item data. The handler and refresh() use the data, so the
    // label could change without touching the stored name.
    for (const QString& name : AppPreferences::availableCopySounds()) soundPicker_->addItem(name, name);
    // activated comes from a user's choice, not from setCurrentIndex(), so filling the picker
    // above and selecting the stored sound in refresh() do not write to the model.
    connect(soundPicker_, &QComboBox::activated, this, [this](int index) {
        if (model_ && index >= 0) model_->setCopySoundName(soundPicker_->itemData(index).toString());
    });
    soundLine->addWidget(soundPicker_, 0, Qt::AlignVCenter);
    soundPreview_ = new QToolButton(soundControls);
    soundPreview_->setObjectName(QStringLiteral("CopySoundPreviewButton"));
    soundPreview_->setAccessibleName(localized(QStringLiteral("Play")));
    soundPreview_->setAutoRaise(true);
    soundPreview_->setIconSize(QSize(20, 20));
    kavraCursor(soundPreview_);
    connect(soundPreview_, &QToolButton::clicked, this, [this] {
        if (model_) model_->previewCopySound();
    });
    soundLine->addWidget(soundPreview_, 0, Qt::AlignVCenter);
    soundRow_ = new SettingsRow(QStringLiteral("Sound Effect"), {}, theme, soundControls, feedback);
    feedback->addRow(soundRow_);
    column->addWidget(feedback);

    auto* system = new SettingsGroup(QStringLiteral("System"), theme, this);
    launchAtLoginToggle_ = makeToggle(QStringLiteral("LaunchAtLoginToggle"), this);
    connect(launchAtLoginToggle_, &SettingsToggle::clicked, this, [this](bool on) {
        if (model_) model_->setLaunchAtLogin(on);
    });
    // The row needs a subtitle to be built with; refresh() replaces it whenever the login status
    // changes.
    launchAtLoginRow_ =
        new SettingsRow(QStringLiteral("Start Kavra at login"), loginItemSubtitle(model.loginItemStatus()), theme,
                        launchAtLoginToggle_, system);
    system->addRow(launchAtLoginRow_);
    // This divider and the hint below belong together: refresh() shows both for requiresApproval
    // and hides both for the other statuses.
    approvalDivider_ = new SettingsDivider(theme, system);
    system->addRow(approvalDivider_);
    approvalHint_ = new QWidget(system);
    approvalHint_->setObjectName(QStringLiteral("LoginItemApprovalHint"));
    auto* hintLine = new QHBoxLayout(approvalHint_);
    hintLine->setContentsMargins(16, 16, 16, 16);
    auto* hintText = new QLabel(
        localized(QStringLiteral("Your desktop requires approval before Kavra can start at login.")), approvalHint_);
    // restyle() finds the label by this name to colour it. If the name changes here alone, the
    // lookup returns null and the hint keeps its default colour.
    hintText->setObjectName(QStringLiteral("LoginItemApprovalText"));
    hintText->setTextFormat(Qt::PlainText);
    hintText->setWordWrap(true);
    hintText->setFont(textFont(TextStyle::caption));
    hintLine->addWidget(hintText, 1);
    auto* openAutostart = makeBorderedButton(localized(QStringLiteral("Open Autostart Folder")),
                                             QStringLiteral("OpenLoginItemsSettingsButton"), approvalHint_);
    connect(openAutostart, &QPushButton::clicked, this, [this] {
        if (model_) model_->openLoginItemsSettings();
    });
    hintLine->addWidget(openAutostart, 0, Qt::AlignVCenter);
    system->addRow(approvalHint_);
    system->addRow(new SettingsDivider(theme, system));
    showMenuBarIconToggle_ = makeToggle(QStringLiteral("ShowMenuBarIconToggle"), this);
    // This setting also governs the taskbar toggle below: once the model signals the change,
    // refresh() sets that toggle's enabled state and its subtitle anew.
    connect(showMenuBarIconToggle_, &SettingsToggle::clicked, this, [this](bool on) {
        if (model_) model_->setShowMenuBarIcon(on);
    });
    system->addRow(new SettingsRow(QStringLiteral("Show system tray icon"),
                                   QStringLiteral("Keep quick access available when the main window is closed."), theme,
                                   showMenuBarIconToggle_, system));
    system->addRow(new SettingsDivider(theme, system));
    hideDockIconToggle_ = makeToggle(QStringLiteral("HideDockIconToggle"), this);
    connect(hideDockIconToggle_, &SettingsToggle::clicked, this, [this](bool on) {
        if (model_) model_->setHideDockIcon(on);
    });
    hideDockIconRow_ = new SettingsRow(QStringLiteral("Hide taskbar icon"), hideDockSubtitle(model.showMenuBarIcon()),
                                       theme, hideDockIconToggle_, system);
    system->addRow(hideDockIconRow_);
    column->addWidget(system);

    auto* updates = new SettingsGroup(QStringLiteral("Updates"), theme, this);
    auto* version = new QLabel(versionString(options_.shortVersion, options_.buildNumber), this);
    version->setObjectName(QStringLiteral("AppVersionLabel"));
    version->setTextFormat(Qt::PlainText);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Takes the desktop's fixed-width family but the body style's point size, so the version
    // matches the size of the text around it.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(textFont(TextStyle::body).pointSizeF());
    version->setFont(mono);
    updates->addRow(new SettingsRow(QStringLiteral("Version"), {}, theme, version, updates));
    updates->addRow(new SettingsDivider(theme, updates));
    autoCheckUpdatesToggle_ = makeToggle(QStringLiteral("AutoCheckUpdatesToggle"), this);
    connect(autoCheckUpdatesToggle_, &SettingsToggle::clicked, this, [this](bool on) {
        if (model_) model_->setAutoCheckUpdatesEnabled(on);
    });
    updates->addRow(new SettingsRow(QStringLiteral("Automatic Updates"),
                                    QStringLiteral("Periodically check for new versions."), theme,
                                    autoCheckUpdatesToggle_, updates));
    updates->addRow(new SettingsDivider(theme, updates));
    auto* manual = new QWidget(this);
    auto* manualLine = new QHBoxLayout(manual);
    manualLine->setContentsMargins(0, 0, 0, 0);
    manualLine->setSpacing(10);
    whatsNew_ = new QPushButton(localized(QStringLiteral("What's New")), manual);
    whatsNew_->setObjectName(QStringLiteral("WhatsNewLink"));
    whatsNew_->setFlat(true);
    whatsNew_->setFont(textFont(TextStyle::caption));
    kavraCursor(whatsNew_);
    // Only a link that may be opened is ever handed to the system.
    const bool openable = options_.releaseNotesUrl.isValid() && isOpenableUpdateLink(options_.releaseNotesUrl);
    // The button's state is set once, from the link given at construction; refresh() does not
    // touch it.
    whatsNew_->setEnabled(openable);
    connect(whatsNew_, &QPushButton::clicked, this, [this] {
        // The link is tested again at the moment of use, and openUrl must be set: calling an empty
        // std::function would throw std::bad_function_call.
        if (isOpenableUpdateLink(options_.releaseNotesUrl) && options_.openUrl)
            options_.openUrl(options_.releaseNotesUrl);
    });
    manualLine->addWidget(whatsNew_, 0, Qt::AlignVCenter);
    checkForUpdates_ = makeBorderedButton(localized(QStringLiteral("Check for Updates…")),
                                          QStringLiteral("CheckForUpdatesButton"), manual);
    connect(checkForUpdates_, &QPushButton::clicked, this, [this] {
        if (model_) model_->requestManualUpdateCheck();
    });
    manualLine->addWidget(checkForUpdates_, 0, Qt::AlignVCenter);
    updates->addRow(new SettingsRow(QStringLiteral("Manual Update Check"), QStringLiteral("Check for updates now."),
                                    theme, manual, updates));
    column->addWidget(updates);

    // Any of these signals refreshes the whole page, because some controls depend on more than one
    // value. A new control that shows a model value needs its signal added here, or it goes stale
    // when the value changes elsewhere. The list compiles as long as the signals share one member
    // function type.
    for (auto signal : {&AppPreferences::themeModeChanged, &AppPreferences::appLanguageChanged,
                        &AppPreferences::copySoundEnabledChanged, &AppPreferences::copySoundNameChanged,
                        &AppPreferences::loginItemStatusChanged, &AppPreferences::showMenuBarIconChanged,
                        &AppPreferences::hideDockIconChanged, &AppPreferences::autoCheckUpdatesEnabledChanged,
                        &AppPreferences::canCheckForUpdatesChanged})
        connect(&model, signal, this, &GeneralSettingsView::refresh);
    restyle(theme);
    refresh();
}

// Sets themePicker_ as well as returning it, so it has to run before the first refresh(). The
// labels are written out by hand and pair with the keys by position: they must keep the order and
// number of allThemeModes.
QWidget* GeneralSettingsView::makeThemePicker() {
    QStringList keys;
    for (ThemeMode mode : allThemeModes) keys << rawValue(mode);
    // The three labels read the same in every display language.
    themePicker_ = new SettingsSegmentedPicker(
        QStringLiteral("ThemeModePicker"), keys,
        {QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")}, 200, this);
    themePicker_->setAccessibleName(localized(QStringLiteral("Theme")));
    connect(themePicker_, &SettingsSegmentedPicker::clicked, this, [this](int index) {
        // The segment's index is used directly as an index into allThemeModes, hence the range
        // check before the lookup.
        if (model_ && index >= 0 && index < int(allThemeModes.size())) model_->setThemeMode(allThemeModes[index]);
    });
    return themePicker_;
}

void GeneralSettingsView::refresh() {
    // Without a model the controls stay as they were last set.
    if (!model_) return;
    AppPreferences& model = *model_;
    // The distance from the start of the array is the segment's index: a mode found in second
    // place gives 1. A mode missing from the array would give the array's size, one past the last
    // segment.
    themePicker_->setCurrentIndex(
        int(std::find(allThemeModes.begin(), allThemeModes.end(), model.themeMode()) - allThemeModes.begin()));
    {
        // Signals are blocked while the stored value is written, so the control does not announce
        // it as a change. The braces end the block right after the write; the same pattern repeats
        // for the controls below. findData() gives -1 for an unlisted value, which clears the
        // selection.
        const QSignalBlocker blocker(languagePicker_);
        languagePicker_->setCurrentIndex(languagePicker_->findData(rawValue(model.appLanguage())));
    }
    {
        const QSignalBlocker blocker(copySoundToggle_);
        copySoundToggle_->setChecked(model.copySoundEnabled());
    }
    soundDivider_->setVisible(model.copySoundEnabled());
    soundRow_->setVisible(model.copySoundEnabled());
    {
        // A stored name outside the list selects nothing and is left as it is.
        const QSignalBlocker blocker(soundPicker_);
        soundPicker_->setCurrentIndex(soundPicker_->findData(model.copySoundName()));
    }
    // Read once, so the toggle, the subtitle and the hint below describe the same status.
    const LoginItemStatus status = model.loginItemStatus();
    {
        const QSignalBlocker blocker(launchAtLoginToggle_);
        // The kavra:: prefix is needed: inside this class a plain isEnabled would find QWidget's
        // member function, which hides the free function taking a status.
        launchAtLoginToggle_->setChecked(kavra::isEnabled(status));
    }
    // With approval pending the toggle stays usable, so the user can still change the setting.
    launchAtLoginToggle_->setEnabled(status != LoginItemStatus::unavailable);
    launchAtLoginRow_->setSubtitle(loginItemSubtitle(status));
    approvalDivider_->setVisible(status == LoginItemStatus::requiresApproval);
    approvalHint_->setVisible(status == LoginItemStatus::requiresApproval);
    {
        const QSignalBlocker blocker(showMenuBarIconToggle_);
        showMenuBarIconToggle_->setChecked(model.showMenuBarIcon());
    }
    {
        const QSignalBlocker blocker(hideDockIconToggle_);
        hideDockIconToggle_->setChecked(model.hideDockIcon());
    }
    const bool trayAvailable = options_.isSystemTrayAvailable && options_.isSystemTrayAvailable();
    // Hiding the taskbar icon needs both the tray icon setting and a tray to show it in. An unset
    // callback counts as no tray, so the toggle is then disabled even with the setting on. Its
    // checked state still shows the stored value.
    hideDockIconToggle_->setEnabled(model.showMenuBarIcon() && trayAvailable);
    hideDockIconRow_->setSubtitle(hideDockSubtitle(model.showMenuBarIcon()));
    {
        const QSignalBlocker blocker(autoCheckUpdatesToggle_);
        autoCheckUpdatesToggle_->setChecked(model.autoCheckUpdatesEnabled());
    }
    checkForUpdates_->setEnabled(model.canCheckForUpdates());
}

bool GeneralSettingsView::event(QEvent* event) {
    // The new theme is read from the widget itself, and the event then goes on to QWidget for its
    // usual handling.
    if (event->type() == ThemeChangeEvent::eventType()) restyle(themeOf(this));
    return QWidget::event(event);
}

// Recolours what this view styles itself. It runs again on each theme change, so it must be
// repeatable and must not create widgets.
void GeneralSettingsView::restyle(const Theme& theme) {
    // The accent colour is handed over when the icon is made, so a new theme needs a new icon; a
    // style sheet would not recolour it.
    soundPreview_->setIcon(symbolIcon(QStringLiteral("play.circle.fill"), theme.accent, 20));
    setStyleSheetIfChanged(whatsNew_, QStringLiteral("QPushButton { color: %1; border: none; background: transparent; "
                                                     "padding: 0; } QPushButton:disabled { color: %2; }")
                                          .arg(cssColor(theme.accent), cssColor(theme.textTertiary)));
    // The hint's label is not kept as a member, so it is looked up by object name under
    // approvalHint_, which works while the hint is hidden too.
    if (auto* hint = approvalHint_->findChild<QLabel*>(QStringLiteral("LoginItemApprovalText")))
        setStyleSheetIfChanged(hint, QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
}

}  // namespace kavra
