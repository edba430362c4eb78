// What a history row tells assistive technology, by kind, lock and run (the
// list read through QAccessible is tested with the list).
#include "Views/Components/ClipRowAccessibility.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

// The title is the first 40 characters while the content keeps the whole text, so longer texts
// tell the two sources apart.
ClipListItem textClip(qint64 id, const QString& text) {
    ClipListItem item;
    item.id = id;
    item.contentId = id;
    item.displayTitle = text.left(40);
    item.textContent = text;
    item.appName = QStringLiteral("Editor");
    return item;
}

// Drops the text content, so a label can come only from the title or the file URL.
ClipListItem fileClip(qint64 id, const QString& name) {
    ClipListItem item = textClip(id, name);
    item.isFile = true;
    item.textContent.reset();
    item.fileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/") + name);
    return item;
}

TEST(ClipRowAccessibleText, LabelAndValueByKindLockAndRun) {
    // Markup has to come through as the characters typed; the first case expects this string back
    // unchanged as the label.
    const QString hostile = QStringLiteral("<b>x</b><img src=\"file:a.png\">");
    ClipListItem untitledText = textClip(5, QString());
    // Without any text content the label has to fall back to the title.
    untitledText.textContent.reset();
    untitledText.displayTitle = QStringLiteral("Image 3");
    struct Case {
        const char* name;
        ClipListItem item;
        bool locked;
        bool uiTest;
        std::optional<QString> query;
        QString label;
        QString value;
    };
    // Only a search in an automated run gives this text, as label and value both. The clip is one
    // short line, so the original and the matched line are the same.
    const QString summary = QStringLiteral("original=a needle in text\nmatched=a needle in text");
    // The three cases for clip 3 share text and query and differ in the two flags. Unlocked, the
    // automated run gets the summary; locked, the notice replaces it and the value stays empty, so
    // neither field reveals the text. A locked file likewise loses its name to a fixed title.
    const Case cases[] = {
        {"text", textClip(1, hostile), false, false, std::nullopt, hostile, QString()},
        {"no text: the title", untitledText, false, false, std::nullopt, QStringLiteral("Image 3"), QString()},
        {"file: its title", fileClip(2, QStringLiteral("report.pdf")), false, false, std::nullopt,
         QStringLiteral("report.pdf"), QString()},
        {"search outside an automated run", textClip(3, QStringLiteral("a needle in text")), false, false,
         QStringLiteral("needle"), QStringLiteral("a needle in text"), QString()},
        {"search in an automated run", textClip(3, QStringLiteral("a needle in text")), false, true,
         QStringLiteral("needle"), summary, summary},
        {"locked text, automated search", textClip(3, QStringLiteral("a needle in text")), true, true,
         QStringLiteral("needle"), QStringLiteral("Sensitive content hidden. Unlock to view."), QString()},
        {"locked file", fileClip(4, QStringLiteral("secret.txt")), true, false, std::nullopt,
         QStringLiteral("Sensitive Clip"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipRowConfiguration configuration{.item = c.item,
                                                 .searchQuery = c.query,
                                                 .accessibilityPrefix = QStringLiteral("HistoryRow"),
                                                 .isUITestMode = c.uiTest,
                                                 .isSensitiveLocked = c.locked};
        // The empty state has no hydrated clip, so these labels come from the configuration's own
        // item.
        const std::optional<ClipRowAccessibleText> text = clipRowAccessibleText(configuration, {});
        ASSERT_TRUE(text);
        EXPECT_EQ(text->identifier, QStringLiteral("HistoryRow_%1").arg(c.item.id));
        EXPECT_EQ(text->label, c.label);
        EXPECT_EQ(text->value, c.value);
    }

    // With no prefix there is nothing to build an identifier from, and the result is empty instead
    // of a text with a blank identifier.
    ClipRowConfiguration bare{.item = textClip(1, QStringLiteral("a"))};
    EXPECT_FALSE(clipRowAccessibleText(bare, {})) << "no prefix, no element of its own";

    // The hydrated clip is what the row shows and names; a huge text is cut.
    ClipRowConfiguration light{.item = textClip(4711, QStringLiteral("short")),
                               .accessibilityPrefix = QStringLiteral("SidebarHistoryRow")};
    ClipRowState hydrated;
    // Same id as the light clip but three times the limit long. A label of exactly the limit
    // proves two things at once: the five letters of "short" were not used, and the long text was
    // cut.
    hydrated.hydratedItem = textClip(4711, QString(3 * clipRowAccessibleTextLimit, QLatin1Char('w')));
    const std::optional<ClipRowAccessibleText> full = clipRowAccessibleText(light, hydrated);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->identifier, QStringLiteral("SidebarHistoryRow_4711"));
    EXPECT_EQ(full->label.size(), clipRowAccessibleTextLimit);
}

}  // namespace
}  // namespace kavra
