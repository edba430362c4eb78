#pragma once

#include "Models/SettingsTab.h"
#include "ViewModels/Theme.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QVBoxLayout;

namespace kavra {

// The building blocks every settings section shares. Each takes its theme at
// construction and follows later themes installed above it (ThemeChangeEvent).
// Titles are given in English and shown in the display language, looked up
// when built: the settings page is rebuilt at a language change. Object names
// come from the English title and never change with the language. Main thread.

// The large title above a section: 24 pt semibold, 24 pt of space under it.
class SectionHeader final : public QLabel {
    Q_OBJECT
public:
    SectionHeader(const QString& title, const Theme& theme, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void restyle(const Theme& theme);
};

// One entry of the settings window's tab list: symbol and title, filled with
// the accent while selected. Its accessible description (the "value") reads
// "selected" or "unselected". Clicking runs `action`; the button itself
// changes nothing.
class SettingsSidebarButton final : public QAbstractButton {
    Q_OBJECT
public:
    SettingsSidebarButton(SettingsTab tab, bool isSelected, const Theme& theme, std::function<void()> action,
                          QWidget* parent = nullptr);

    SettingsTab tab() const { return tab_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    SettingsTab tab_;
    bool selected_;
    // Focus given by the keyboard shows a ring; the window's first focus does not.
    bool keyboardFocus_ = false;
    Theme theme_;
};

// A titled card of rows: the title upper-cased with 1 px tracking, the rows
// stacked without spacing on `surface`, outlined in `border`. Sections put
// SettingsDividers between rows themselves.
class SettingsGroup final : public QWidget {
    Q_OBJECT
public:
    SettingsGroup(const QString& title, const Theme& theme, QWidget* parent = nullptr);

    // Appends a row (or divider, or any widget) to the card; takes ownership.
    void addRow(QWidget* row);
    // The card the rows live in.
    QFrame* card() const { return card_; }
    QLabel* titleLabel() const { return title_; }

protected:
    bool event(QEvent* event) override;

private:
    void restyle(const Theme& theme);
    QLabel* title_;
    QFrame* card_;
    QVBoxLayout* rows_;
};

// A subtitle of at most two lines: it wraps, takes the height its lines need
// and is elided at the end of the second line.
class SettingsSubtitleLabel final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSubtitleLabel(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    // The lines as drawn at the current width (the last one elided when cut).
    QStringList displayedLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList linesFor(int width) const;
    void forgetLayout();
    QString text_;
    QColor color_;
    // Layouts ask for the lines at a few widths many times over while a page
    // is built and laid out: kept until the text or the font changes.
    mutable std::vector<std::pair<int, QStringList>> linesByWidth_;
    mutable std::optional<int> naturalWidth_;
};

// Title, optional subtitle and a trailing control, 16 pt insets. The row
// keeps `control` (which may be null) at its trailing edge.
class SettingsRow final : public QWidget {
    Q_OBJECT
public:
    SettingsRow(const QString& title, const QString& subtitle, const Theme& theme, QWidget* control,
                QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    // Null when the row has no subtitle.
    SettingsSubtitleLabel* subtitleLabel() const { return subtitle_; }
    // Replaces the subtitle's English text (looked up now).
    void setSubtitle(const QString& subtitle);
    // Replaces the subtitle with a text already in the display language.
    void setSubtitleText(const QString& text);

protected:
    bool event(QEvent* event) override;

private:
    void restyle(const Theme& theme);
    QLabel* title_;
    SettingsSubtitleLabel* subtitle_ = nullptr;
};

// The line between rows, in `border`, without inset.
class SettingsDivider final : public QFrame {
    Q_OBJECT
public:
    explicit SettingsDivider(const Theme& theme, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void restyle(const Theme& theme);
};

// An on/off switch: a rounded track, in the accent while on, with a round
// knob. Checkable; a click toggles it and emits clicked(bool).
class SettingsToggle final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsToggle(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {36, 20}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Theme theme_;
};

// A segmented control: one checkable segment per label, exactly one checked
// (or none). clicked(int) fires on a user's click only. Object names are
// `objectName` + "_" + the segment's key.
class SettingsSegmentedPicker final : public QWidget {
    Q_OBJECT
public:
    SettingsSegmentedPicker(const QString& objectName, const QStringList& keys, const QStringList& labels, int width,
                            QWidget* parent = nullptr);

    // -1 checks none. Emits nothing.
    void setCurrentIndex(int index);
    int currentIndex() const;
    QAbstractButton* segment(int index) const;

signals:
    void clicked(int index);

protected:
    bool event(QEvent* event) override;

private:
    void restyle(const Theme& theme);
    QList<QAbstractButton*> segments_;
};

// Posted only by automated interface runs; the Privacy section observes it
// in such runs to ask for the three-day retention.
inline const QString uiTestPromptRetention3DaysNotification =
    QStringLiteral("KavraClipboardManagerUITestPromptRetention3Days");

// Lets the wheel over a picker or slider scroll the page unless the control
// has the keyboard focus. Installs itself on `control`; owned by it.
void passWheelToPageUnlessFocused(QWidget* control);

// A pop-up picker of the settings: named, fixed width, the wheel passed to the page.
QComboBox* makeSettingsPicker(const QString& objectName, int width, QWidget* parent);

// A selectable rounded chip with a text: filled with the accent and
// semibold while selected, with `panel` and regular weight otherwise, always
// outlined in `border`; the pointing hand while hovered. A click emits
// clicked(); the chip never selects itself. Its accessible name is its text.
struct SettingsChipStyle {
    double pointSize = 11;
    int horizontalPadding = 8;
    int verticalPadding = 4;
    double cornerRadius = 7;
};
class SettingsChip final : public QAbstractButton {
    Q_OBJECT
public:
    SettingsChip(const QString& text, SettingsChipStyle style, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFont chipFont() const;
    SettingsChipStyle style_;
    Theme theme_;
    bool selected_ = false;
};

}  // namespace kavra
