#include "Views/Theming.h"

#include "Platform/SystemAppearance.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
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

// The theme a widget's window draws in: its nearest themed ancestor's, else
// that of a root inside its window (a main window themes its content).
const ThemeRecord* windowRecord(const QWidget* widget) {
    if (const ThemeRecord* record = nearestRecord(widget)) return record;
    const QWidget* window = widget->window();
    for (const QObject* child : window->findChildren<QObject*>(QStringLiteral("kavraThemeRecord"))) {
        const auto* record = dynamic_cast<const ThemeRecord*>(child);
        const auto* owner = record ? qobject_cast<const QWidget*>(record->parent()) : nullptr;
        if (owner && owner->window() == window) return record;
    }
    return nullptr;
}

// A window of its own under a themed root (a dialog, menu or drop-down)
// takes no palette from its parent: it is given its root's theme when it is
// first polished, before it shows.
class ChildWindowTheming final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Polish || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        // One given a palette of its own (by a style sheet too) keeps it.
        if (!widget->isWindow() || !widget->parentWidget() || recordAt(widget) ||
            widget->testAttribute(Qt::WA_SetPalette))
            return false;
        if (const ThemeRecord* record = windowRecord(widget->parentWidget()))
            widget->setPalette(themePalette(record->theme));
        return false;
    }
};

void useFusionStyle() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    static QPointer<ChildWindowTheming> childWindows;
    if (!childWindows) {
        childWindows = new ChildWindowTheming(app);
        app->installEventFilter(childWindows);
    }
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) return;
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
    const QPalette palette = themePalette(theme);
    root->setPalette(palette);
    // A widget under a style sheet takes no palette from its parent but the
    // application's, pinned when it was first polished (often before its
    // window was themed); and tool tips have their own. All follow the theme
    // the app shows, and the subtree's sheets are polished again with it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Without a portal the desktop's scheme is read from the application
        // palette, which from here on is ours: it is read before the first change.
        SystemAppearance::desktop();
        if (QApplication::palette() != palette) QApplication::setPalette(palette);
        if (QToolTip::palette() != palette) QToolTip::setPalette(palette);
        for (QWidget* child : root->findChildren<QWidget*>()) {
            if (!child->testAttribute(Qt::WA_StyleSheet) || !child->testAttribute(Qt::WA_WState_Polished)) continue;
            child->style()->unpolish(child);
            child->style()->polish(child);
        }
    }
    ThemeChangeEvent event;
    QCoreApplication::sendEvent(root, &event);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (child->isWindow() && !recordAt(child)) child->setPalette(palette);
        ThemeChangeEvent childEvent;
        QCoreApplication::sendEvent(child, &childEvent);
    }
    // A root inside its window (a main window's content) leaves out the
    // window's own dialogs: open ones of this root's window change with it.
    if (QWidget* window = root->window(); window != root) {
        const ThemeRecord* installed = recordAt(root);
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (!child->isWindow() || recordAt(child) || root->isAncestorOf(child)) continue;
            if (windowRecord(child->parentWidget()) == installed) child->setPalette(palette);
        }
    }
    // A root that restyled itself on the event had its palette put back to
    // the one the style sheet engine kept when it first polished it: the
    // theme's goes on again, and the background it fills is the theme's.
    if (root->palette() != palette) root->setPalette(palette);
    root->setAutoFillBackground(true);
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

const Theme& themeOfWindow(const QWidget* widget) {
    const ThemeRecord* record = widget ? windowRecord(widget) : nullptr;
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
