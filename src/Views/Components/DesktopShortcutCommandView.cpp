#include "Views/Components/DesktopShortcutCommandView.h"

#include "Models/LanguageManager.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSizePolicy>
#include <QVBoxLayout>

namespace kavra {

QString assignedShortcutText(const QString& assignedKeys) {
    return assignedKeys.isEmpty() ? localized(QStringLiteral("Not assigned yet")) : assignedKeys;
}

bool desktopKeepsAssignedKeys(const QString& desktopName) { return desktopName == QLatin1String("KDE Plasma"); }

QString assignedShortcutNote(const QString& desktopName) {
    // KDE Plasma keeps the keys it first assigned: a new wish does not move them.
    if (desktopKeepsAssignedKeys(desktopName))
        return localized(
            QStringLiteral("KDE Plasma keeps the keys it assigned: change them in System Settings › "
                           "Shortcuts."));
    return localized(QStringLiteral("Your desktop assigns this shortcut. Recording a new one asks it again."));
}

namespace {

// Desktops that bind keys in their config file rather than in settings: the
// file, the start of the line that binds Ctrl+Alt+V to the command, and the
// command that reads the file again. Ctrl+Alt+V is Kavra's own default and
// free in both stock configs; Super+V is not (sway's splitv, Hyprland's
// togglefloating), and a second binding replaces the first silently.
struct ConfigFileBinding {
    QLatin1StringView desktopName;
    QLatin1StringView file;
    QLatin1StringView linePrefix;
    QLatin1StringView reload;
};

// A wrapped label's least height for `width`.
void fitCommandViewLines(QLabel* label, int width) {
    const int height = width > 0 ? label->heightForWidth(width) : -1;
    if (height > 0 && label->minimumHeight() != height) label->setMinimumHeight(height);
}

const ConfigFileBinding* configFileBinding(const QString& desktopName) {
    static const ConfigFileBinding bindings[] = {
        {QLatin1StringView("Sway"), QLatin1StringView("~/.config/sway/config"),
         QLatin1StringView("bindsym Ctrl+Alt+v exec "), QLatin1StringView("swaymsg reload")},
        {QLatin1StringView("Hyprland"), QLatin1StringView("~/.config/hypr/hyprland.conf"),
         QLatin1StringView("bind = CTRL ALT, V, exec, "), QLatin1StringView("hyprctl reload")},
    };
    for (const ConfigFileBinding& binding : bindings)
        if (desktopName == binding.desktopName) return &binding;
    return nullptr;
}

}  // namespace

QString DesktopShortcutCommandView::explanationText(const QString& desktopName) {
    // Where the desktops we know keep their custom shortcuts.
    if (desktopName == QLatin1String("GNOME"))
        return localized(QStringLiteral(
            "In GNOME Settings, open Keyboard › View and Customize Shortcuts › Custom Shortcuts and add a shortcut "
            "on Ctrl+Alt+V (Super+V opens GNOME's notification list) with this command:"));
    if (desktopName == QLatin1String("KDE Plasma"))
        return localized(QStringLiteral(
            "In System Settings, open Shortcuts › Custom Shortcuts and add a global shortcut that runs this "
            "command:"));
    if (const ConfigFileBinding* binding = configFileBinding(desktopName))
        return localized(QStringLiteral("%@ binds keys in its config file. Add this line to %@, then reload it "
                                        "with %@:"),
                         {desktopName, QString(binding->file), QString(binding->reload)});
    if (desktopName.isEmpty())
        return localized(QStringLiteral("In your desktop's keyboard settings, bind a shortcut to this command:"));
    return localized(QStringLiteral("In %@'s keyboard settings, bind a shortcut to this command:"), {desktopName});
}

QString DesktopShortcutCommandView::commandLine(const QString& desktopName, const QString& command) {
    if (const ConfigFileBinding* binding = configFileBinding(desktopName)) return binding->linePrefix + command;
    return command;
}

DesktopShortcutCommandView::DesktopShortcutCommandView(const Theme& theme, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DesktopShortcutCommand"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    explanation_ = plainTextLabel(this, textFont(TextStyle::callout));
    explanation_->setObjectName(QStringLiteral("DesktopShortcutExplanation"));
    explanation_->setWordWrap(true);
    column->addWidget(explanation_);

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    command_ = plainTextLabel(this);
    command_->setObjectName(QStringLiteral("DesktopShortcutCommandText"));
    QFont mono = textFont(TextStyle::body, QFont::Medium);
    mono.setStyleHint(QFont::Monospace);
    mono.setFamilies({QStringLiteral("monospace")});
    command_->setFont(mono);
    command_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    command_->setContentsMargins(8, 4, 8, 4);
    // A long line (a config file's, with the command's full path) wraps
    // instead of widening the page past its window: Settings has one width.
    command_->setWordWrap(true);
    command_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(command_, 1);
    copy_ = new QPushButton(localized(QStringLiteral("Copy")), this);
    copy_->setObjectName(QStringLiteral("DesktopShortcutCopyButton"));
    copy_->setAutoDefault(false);
    kavraCursor(copy_);
    connect(copy_, &QPushButton::clicked, this, [this] {
        // The clipboard the application serves (on Wayland the compositor's),
        // else the toolkit's.
        if (!copier_ || !copier_(command_->text())) QGuiApplication::clipboard()->setText(command_->text());
        copy_->setText(localized(QStringLiteral("Copied")));
    });
    line->addWidget(copy_);
    column->addLayout(line);
    restyle(theme);
}

void DesktopShortcutCommandView::setContent(const QString& desktopName, const QString& command) {
    explanation_->setText(explanationText(desktopName));
    const QString line = commandLine(desktopName, command);
    if (command_->text() != line) copy_->setText(localized(QStringLiteral("Copy")));
    command_->setText(line);
    fitToWidth(width());
}

void DesktopShortcutCommandView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitToWidth(width());
}

// The settings' card lays its rows out without asking a wrapped label's
// height for the width it gets: the lines are made to fit here.
int DesktopShortcutCommandView::fitToWidth(int width) {
    fitCommandViewLines(explanation_, width);
    fitCommandViewLines(command_, width - copy_->sizeHint().width() - 8);
    return layout()->totalHeightForWidth(width);
}

bool DesktopShortcutCommandView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle(themeOf(this));
    return QWidget::event(event);
}

void DesktopShortcutCommandView::restyle(const Theme& theme) {
    setStyleSheetIfChanged(explanation_, QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
    setStyleSheetIfChanged(command_,
                           QStringLiteral("color: %1; background: %2; border: 1px solid %3;"
                                          " border-radius: 6px;")
                               .arg(cssColor(theme.textPrimary), cssColor(theme.background), cssColor(theme.border)));
}

}  // namespace kavra
