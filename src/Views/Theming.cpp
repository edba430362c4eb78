#include "Views/Theming.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace kavra {
namespace {

// The theme installed at one root; a child object so that it goes with it.
class ThemeRecord final : public QObject {
public:
    ThemeRecord(Theme theme, std::optional<ColorScheme> forced, QObject* parent)
        : QObject(parent), theme(std::move(theme)), forced(forced) {
        setObjectName(QStringLiteral("kavraThemeRecord"));
    }
    Theme theme;
    std::optional<ColorScheme> forced;
};

ThemeRecord* recordAt(const QWidget* widget) {
    for (QObject* child : widget->children())
        if (auto* record = dynamic_cast<ThemeRecord*>(child)) return record;
    return nullptr;
}

const ThemeRecord* nearestRecord(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const ThemeRecord* record = recordAt(w)) return record;
    return nullptr;
}

void useFusionStyle() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) return;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

}  // namespace

QEvent::Type ThemeChangeEvent::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void applyTheme(QWidget* root, const Theme& theme, std::optional<ColorScheme> preferredColorScheme) {
    if (!root) return;
    useFusionStyle();
    if (ThemeRecord* record = recordAt(root)) {
        record->theme = theme;
        record->forced = preferredColorScheme;
    } else {
        new ThemeRecord(theme, preferredColorScheme, root);
    }
    root->setPalette(themePalette(theme));
    root->setAutoFillBackground(true);
    ThemeChangeEvent event;
    QCoreApplication::sendEvent(root, &event);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        ThemeChangeEvent childEvent;
        QCoreApplication::sendEvent(child, &childEvent);
    }
    root->update();
}

void applyTheme(QWidget* root, const Theme& theme) { applyTheme(root, theme, theme.preferredColorScheme); }

bool isThemeInstalled(const QWidget* root, const Theme& theme, std::optional<ColorScheme> preferredColorScheme) {
    const ThemeRecord* record = root ? recordAt(root) : nullptr;
    return record && record->theme == theme && record->forced == preferredColorScheme;
}

const Theme& themeOf(const QWidget* widget) {
    const ThemeRecord* record = nearestRecord(widget);
    return record ? record->theme : Theme::light();
}

std::optional<ColorScheme> forcedColorScheme(const QWidget* widget) {
    const ThemeRecord* record = nearestRecord(widget);
    return record ? record->forced : std::nullopt;
}

QPalette themePalette(const Theme& theme) {
    QPalette palette;
    const auto all = [&](QPalette::ColorRole role, const QColor& color) {
        palette.setColor(QPalette::All, role, color);
    };
    all(QPalette::Window, theme.background);
    all(QPalette::WindowText, theme.textPrimary);
    all(QPalette::Base, theme.panel);
    all(QPalette::AlternateBase, theme.surface);
    all(QPalette::Text, theme.textPrimary);
    all(QPalette::Button, theme.panel);
    all(QPalette::ButtonText, theme.textPrimary);
    all(QPalette::BrightText, theme.destructive);
    all(QPalette::ToolTipBase, theme.surface);
    all(QPalette::ToolTipText, theme.textPrimary);
    all(QPalette::PlaceholderText, theme.textTertiary);
    all(QPalette::Highlight, theme.accent);
    all(QPalette::HighlightedText, theme.accentText);
    all(QPalette::Link, theme.accent);
    all(QPalette::LinkVisited, theme.accent);
    all(QPalette::Light, theme.surface);
    all(QPalette::Midlight, theme.border);
    all(QPalette::Mid, theme.border);
    all(QPalette::Dark, theme.border.darker(130));
    all(QPalette::Shadow, theme.shadow);
    palette.setColor(QPalette::Disabled, QPalette::Text, theme.textTertiary);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, theme.textTertiary);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, theme.textTertiary);
    return palette;
}

}  // namespace kavra
