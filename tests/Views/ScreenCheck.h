#pragma once

// What a user would call drawn wrong on a rendered screen: text they cannot
// read against what is painted behind it, list rows drawn over each other,
// a label's text or picture drawn over another widget's text, and label text
// cut off. Read from the widgets' places and the picture's pixels, so a style
// sheet that overrides a palette is seen as it is drawn.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QWidget>

#include "Views/Components/HistoryListView.h"
#include "Views/Theming.h"

#include <algorithm>
#include <optional>
#include <cmath>

namespace kavra::test {

inline double relativeLuminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

inline double contrastRatio(QRgb a, QRgb b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline bool near(QRgb a, QRgb b, int tolerance = 6) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The contrast of the text in `area` of `picture`: the area's most common
// colour is taken as what is behind the text, and the pixel farthest from it
// as the text's own colour (glyph stems reach it; antialiased edges do not).
// The contrast is 1 when the area holds a single colour.
struct PaintedText {
    double contrast = 0;
    QRgb behind = 0;
    QRgb text = 0;
};
// `stated` are the colours the widget says it draws its text in: small
// glyphs' stems seldom reach their full colour, so a stated colour that is
// drawn (a few pixels near it) counts as the text's colour; one that is not
// drawn, as with a palette a style sheet overrode, counts for nothing.
inline PaintedText paintedText(const QImage& picture, QRect area, const QList<QColor>& stated = {}) {
    area &= picture.rect();
    if (area.isEmpty()) return {};
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[picture.pixel(x, y) | 0xff000000u];
    QRgb behind = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            behind = it.key();
        }
    }
    PaintedText best{.behind = behind};
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // A lone pixel is noise (a corner of a border), not text.
        if (it.value() < 3) continue;
        const double contrast = contrastRatio(behind, it.key());
        if (contrast > best.contrast) best = {contrast, behind, it.key()};
    }
    for (const QColor& colour : stated) {
        int drawn = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (near(it.key(), colour.rgb(), 28)) drawn += it.value();
        const double contrast = contrastRatio(behind, colour.rgb());
        if (drawn >= 3 && contrast > best.contrast) best = {contrast, behind, colour.rgb()};
    }
    return best;
}

// The part of a widget's rectangle its text is drawn in, in its own coordinates.
inline QRect textArea(const QWidget* widget) {
    if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        return radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->contentsRect();
    // Inside a button's or field's frame.
    return widget->rect().adjusted(3, 3, -3, -3);
}

// Where a widget's text or picture is drawn, in its own coordinates: a
// label's laid out in its contents by its alignment, any other widget's
// text area.
inline QRect drawnArea(const QLabel* label) {
    const QRect contents = label->contentsRect();
    const Qt::Alignment alignment = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    if (!label->pixmap().isNull()) {
        if (label->hasScaledContents()) return contents;
        const QPixmap pixmap = label->pixmap();
        return QStyle::alignedRect(label->layoutDirection(), alignment,
                                   (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize(), contents) &
               contents;
    }
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return contents;
    const int flags = int(alignment) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    return QFontMetrics(label->font()).boundingRect(contents, flags, text) & contents;
}

inline bool shownIn(const QWidget* widget, const QWidget* root) {
    // A window of its own (a dialog, a menu) is not part of root's picture.
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget())
        if (w->isWindow()) return false;
    if (!widget->isVisibleTo(root)) return false;
    // Off the visible part of a scroll area, or covered by nothing at all.
    return !widget->visibleRegion().isEmpty();
}

inline QString describe(const QWidget* widget, const QString& text) {
    QString name = widget->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(widget->metaObject()->className());
    return name + QStringLiteral(" \"") + text.left(40) + QStringLiteral("\"");
}

// A text of 18 px or more is large text: 3:1 is enough for it.
inline double wantedContrast(const QFont& font) {
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    return pixels >= 18 ? 3.0 : 4.5;
}

// The theme's own pairs of text and ground, some below the general rule by
// design (its least prominent text, text on the accent, the accent and the
// destructive colour as text): drawn exactly so, they are held to the
// theme's own contrast; anything else to the general rule.
inline std::optional<double> designedContrast(const Theme& theme, QRgb behind, QRgb text) {
    const auto rgb = [](const QColor& color) { return color.rgb(); };
    if (near(text, rgb(theme.accentText)) && near(behind, rgb(theme.accent), 10))
        return contrastRatio(rgb(theme.accentText), rgb(theme.accent));
    for (const QColor& ink : {theme.textTertiary, theme.accent, theme.destructive}) {
        if (!near(text, rgb(ink))) continue;
        // The ground nearest to what is behind.
        std::optional<QRgb> ground;
        int distance = 0;
        for (const QColor& candidate : {theme.background, theme.panel, theme.surface, theme.accentSubtle}) {
            const QRgb c = rgb(candidate);
            const int d = std::abs(qRed(c) - qRed(behind)) + std::abs(qGreen(c) - qGreen(behind)) +
                          std::abs(qBlue(c) - qBlue(behind));
            if (d <= 30 && (!ground || d < distance)) {
                ground = c;
                distance = d;
            }
        }
        if (ground) return contrastRatio(rgb(ink), *ground);
    }
    return std::nullopt;
}

// Texts held below the rule on purpose, by the widget's name (or its text's
// start), each with the reason: a contrast below 3:1 still fails, so a colour
// that turns unreadable is caught; between 3:1 and the rule they pass.
struct OpenFault {
    const char* widget;
    const char* why;
};
inline constexpr OpenFault openFaults[] = {
    {"SidebarEdgePaddingValue",
     "drawn in the secondary grey (5.5:1); the short caption \"0 px\" has no glyph stem at full colour to read"},
};

inline const OpenFault* openFault(const QWidget* widget, const QString& text) {
    for (const OpenFault& fault : openFaults) {
        const QString name = QString::fromUtf8(fault.widget);
        if (widget->objectName() == name || (widget->objectName().isEmpty() && text.startsWith(name)))
            return &fault;
    }
    return nullptr;
}

// Everything drawn wrong on `root`'s screen, as lines naming the widget; the
// picture is root->grab() at a device pixel ratio of 1.
inline QStringList screenFaults(QWidget* root, const QImage& grabbed) {
    QStringList faults;
    const QImage picture = grabbed.convertToFormat(QImage::Format_RGB32);
    const Theme windowTheme = themeOfWindow(root);
    const auto areaIn = [root](const QWidget* widget, QRect area) {
        // Only what its ancestors let show.
        QRect shown = area;
        for (const QWidget* w = widget; w && w != root; w = w->parentWidget()) {
            shown &= w->rect();
            shown.translate(w->pos());
        }
        return shown & root->rect();
    };
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!shownIn(widget, root) || !widget->isEnabled()) continue;
        QString text;
        bool elideAsked = false;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->pixmap().isNull()) text = label->text();
            if (label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
                QTextDocument document;
                document.setHtml(text);
                text = document.toPlainText();
            }
            const QRect area = label->contentsRect();
            if (!text.trimmed().isEmpty() && area.width() > 0) {
                const QFontMetrics metrics(label->font());
                const bool cut = label->wordWrap()
                                     ? label->heightForWidth(label->width()) > label->height() + 1
                                     : metrics.horizontalAdvance(text.split(u'\n').first()) > area.width() + 1;
                elideAsked = label->property("kavraElides").toBool() || text.contains(QChar(0x2026));
                if (cut && !elideAsked && !openFault(label, text))
                    faults << QStringLiteral("cut off: ") + describe(label, text);
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
        } else if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
            text = field->text();
            const QString placeholder = field->placeholderText();
            // The field's text room: its width less the frame's and text margins.
            const QMargins margins = field->textMargins();
            const int room = field->width() - margins.left() - margins.right() - (field->hasFrame() ? 8 : 4);
            // A field may cut its placeholder at the tail by design ("kavraElides").
            if (text.isEmpty() && !placeholder.isEmpty() && !field->property("kavraElides").toBool() &&
                QFontMetrics(field->font()).horizontalAdvance(placeholder) > room)
                faults << QStringLiteral("placeholder cut off: ") + describe(field, placeholder);
        } else if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
            text = box->currentText();
        }
        text.remove(u'&');
        if (text.trimmed().isEmpty()) continue;
        const QRect area = areaIn(widget, textArea(widget).intersected(widget->rect()));
        if (area.height() < 6 || area.width() < 6) continue;
        // Under another widget (a toast over the footer): not what is seen.
        const QWidget* top = root->childAt(area.center());
        if (top && top != widget && !widget->isAncestorOf(top) && !top->isAncestorOf(widget)) continue;
        QList<QColor> stated;
        for (const QPalette::ColorRole role : {widget->foregroundRole(), QPalette::WindowText, QPalette::ButtonText,
                                               QPalette::Text, QPalette::HighlightedText})
            stated << widget->palette().color(role);
        const PaintedText painted = paintedText(picture, area, stated);
        double wanted = wantedContrast(widget->font());
        // The theme of the nearest themed ancestor, else of the window.
        const Theme& nearest = themeOf(widget);
        const Theme& theme = &nearest != &Theme::light() ? nearest : windowTheme;
        // A view given its theme rather than finding it (the unlock screens)
        // is read as the window's, which may be the other one.
        const Theme& other = theme.colorScheme == ColorScheme::dark ? Theme::light() : Theme::dark();
        if (const auto designed = designedContrast(theme, painted.behind, painted.text))
            wanted = std::min(wanted, *designed * 0.9);
        else if (const auto otherDesigned = designedContrast(other, painted.behind, painted.text))
            wanted = std::min(wanted, *otherDesigned * 0.9);
        if (painted.contrast < wanted && painted.contrast >= 3.0 && openFault(widget, text)) continue;
        if (painted.contrast < wanted) {
            faults << QStringLiteral("contrast %1:1 (wanted %2:1, %3 on %4): ")
                              .arg(painted.contrast, 0, 'f', 2)
                              .arg(wanted, 0, 'f', 1)
                              .arg(QColor(painted.text).name(), QColor(painted.behind).name()) +
                          describe(widget, text);
        }
    }
    // A label's text or picture drawn over another widget's text (a badge
    // squeezed onto a title).
    struct Drawn {
        const QWidget* widget;
        QRect area;
        QString text;
    };
    QList<Drawn> drawn;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!shownIn(widget, root)) continue;
        QRect area;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            text = label->pixmap().isNull() ? label->text() : QStringLiteral("(picture)");
            if (!text.trimmed().isEmpty()) area = drawnArea(label);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
            if (!text.trimmed().isEmpty()) area = textArea(widget).intersected(widget->rect());
        }
        if (area.isEmpty()) continue;
        drawn.append({widget, areaIn(widget, area), text});
    }
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        for (qsizetype j = i + 1; j < drawn.size(); ++j) {
            const Drawn& a = drawn[i];
            const Drawn& b = drawn[j];
            if (!qobject_cast<const QLabel*>(a.widget) && !qobject_cast<const QLabel*>(b.widget)) continue;
            if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget)) continue;
            if (a.area.intersects(b.area))
                faults << QStringLiteral("drawn over each other: ") + describe(a.widget, a.text) +
                              QStringLiteral(" and ") + describe(b.widget, b.text);
        }
    }
    // A control cut at the side by what holds it (a bar wider than its
    // window): a page scrolled up or down cuts its rows, never across.
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!shownIn(widget, root) || !qobject_cast<const QAbstractButton*>(widget)) continue;
        const QRect shown = areaIn(widget, widget->rect());
        if (!shown.isEmpty() && shown.width() < widget->width())
            faults << QStringLiteral("cut at the side (%1 of %2 px shown): ").arg(shown.width()).arg(widget->width()) +
                          describe(widget, qobject_cast<const QAbstractButton*>(widget)->text());
    }
    // The pieces of a history row (title, badge, timestamp, buttons, texts)
    // each in a place of its own, inside the row's frame.
    for (const HistoryListView* history : root->findChildren<HistoryListView*>()) {
        if (!shownIn(history, root) || !history->model()) continue;
        for (int row = 0; row < history->model()->rowCount(); ++row) {
            const QRect rect = history->visualRect(history->model()->index(row, 0));
            if (rect.isEmpty() || !rect.intersects(history->viewport()->rect())) continue;
            const ClipRowLayout layout = history->rowLayout(row);
            QList<const ClipRowElement*> pieces;
            for (const ClipRowElement& element : layout.elements)
                if (element.kind != ClipRowElementKind::snippetBlock && !element.rect.isEmpty())
                    pieces << &element;
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (!layout.frame.contains(pieces[i]->rect))
                    faults << QStringLiteral("row %1: %2 outside its frame").arg(row).arg(pieces[i]->identifier);
                for (qsizetype j = i + 1; j < pieces.size(); ++j)
                    if (pieces[i]->rect.intersects(pieces[j]->rect))
                        faults << QStringLiteral("row %1: %2 and %3 drawn over each other")
                                      .arg(row)
                                      .arg(pieces[i]->identifier, pieces[j]->identifier);
            }
        }
    }
    for (const QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        if (!shownIn(view, root) || !view->model()) continue;
        QRect previous;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QRect rect = view->visualRect(view->model()->index(row, 0));
            if (rect.isEmpty() || !rect.intersects(view->viewport()->rect())) continue;
            if (!previous.isNull() && rect.intersects(previous))
                faults << QStringLiteral("rows %1 and %2 overlap in ").arg(row - 1).arg(row) + describe(view, {});
            previous = rect;
        }
    }
    return faults;
}

// Fails the test with every fault of `root`'s screen, named after the picture.
inline void expectDrawnRight(QWidget* root, const QString& name) {
    const QStringList faults = screenFaults(root, root->grab().toImage());
    EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n  "
                                  << faults.join(QStringLiteral("\n  ")).toStdString();
}

}  // namespace kavra::test

namespace kavra::test {

// Where `live` (a window switched to a theme while open) is drawn other than
// `built` (the same screen in a window built in that theme): the bounding
// box of the pixels apart by more than antialiasing gives, and how many.
struct ScreenDifference {
    QRect area;
    qsizetype pixels = 0;
};
inline ScreenDifference screenDifference(const QImage& live, const QImage& built) {
    ScreenDifference difference;
    if (live.size() != built.size()) return {live.rect() | built.rect(), qsizetype(live.width()) * live.height()};
    for (int y = 0; y < live.height(); ++y)
        for (int x = 0; x < live.width(); ++x)
            if (!near(live.pixel(x, y), built.pixel(x, y), 24)) {
                difference.area |= QRect(x, y, 1, 1);
                ++difference.pixels;
            }
    return difference;
}

// The screen of a window switched live to a theme: drawn right, and as the
// same screen of a window built in that theme.
inline void expectLiveSwitchDrawnRight(QWidget* root, const QImage& built, const QString& name) {
    expectDrawnRight(root, name);
    const ScreenDifference difference = screenDifference(root->grab().toImage(), built);
    EXPECT_EQ(difference.pixels, 0) << name.toStdString() << ": drawn otherwise than when built in its theme, in "
                                    << difference.area.x() << "," << difference.area.y() << " "
                                    << difference.area.width() << "x" << difference.area.height();
}

}  // namespace kavra::test
