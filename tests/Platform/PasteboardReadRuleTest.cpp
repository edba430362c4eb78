// The order capture reads a copy in, shared by the X11 and Wayland readers.
#include "Platform/PasteboardReadRule.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

using TargetData = PasteboardReadRule::TargetData;

// A complete answer; the size comes from the data, so the two agree.
TargetData whole(const QByteArray& data) {
    return {.status = RepresentationStatus::complete, .data = data, .size = data.size()};
}
// A target that was asked for and gave nothing. It still counts as answered, which is what lets
// the rule move on to the next choice.
TargetData unavailable() { return {.status = RepresentationStatus::unavailable, .data = {}, .size = 0}; }

QStringList targetsOf(const QList<PasteboardTypeMap::OfferedType>& types) {
    QStringList targets;
    for (const auto& type : types) targets.append(type.target);
    return targets;
}

// One copy read one target at a time, each answering as `answers` says
// (unlisted ones whole): the targets in the order they were read.
QStringList readOneAtATime(const QStringList& offered, const QHash<QString, TargetData>& answers) {
    QHash<QString, TargetData> read;
    QStringList order;
    for (;;) {
        // The rule sees all the answers so far, so each one can change what is wanted next. The
        // loop ends only when nothing is wanted, which relies on a target already in `read` not
        // being wanted again.
        const auto wanted = PasteboardReadRule::wanted(offered, read);
        if (wanted.isEmpty()) return order;
        // Others may be wanted too, but only the first is read: its answer may make the rest moot.
        const QString target = wanted.first().target;
        order.append(target);
        read.insert(target, answers.value(target, whole("x")));
    }
}

TEST(PasteboardReadRuleTest, ACopyIsReadHintFilesFirstImageTextThenKeptTypes) {
    const QString uriList = QStringLiteral("text/uri-list");
    const QString gnomeFiles = QStringLiteral("x-special/gnome-copied-files");
    const QString png = QStringLiteral("image/png"), jpeg = QStringLiteral("image/jpeg");
    const QString utf8 = QStringLiteral("text/plain;charset=utf-8"), plain = QStringLiteral("text/plain");
    const QString html = QStringLiteral("text/html"), hint = QStringLiteral("x-kde-passwordManagerHint");
    // In the failed image case png is asked first although jpeg is offered before it. Its
    // unavailable answer brings up jpeg, which is not listed and so reads whole, and utf8 is then
    // never asked for.
    const struct Case {
        const char* name;
        QStringList offered;
        QHash<QString, TargetData> answers;
        // The exact reads expected: an offered target missing from this list must not be asked for
        // at all.
        QStringList order;
    } cases[] = {
        {"text and a kept type, meta targets and our marker left",
         {QStringLiteral("TARGETS"), plain, utf8, html, QStringLiteral("app.kavra.ClipboardManager.source.x.1")},
         {},
         {utf8, html}},
        {"the hint before all", {utf8, hint}, {{hint, whole("secret")}}, {hint, utf8}},
        {"files end it but for the kept types",
         {png, utf8, html, uriList},
         {{uriList, whole("file:///tmp/a")}},
         {uriList, html}},
        {"a file list with no files: the next list, then image",
         {uriList, gnomeFiles, png, utf8},
         {{uriList, whole("http://example.org/")}, {gnomeFiles, whole("copy")}},
         {uriList, gnomeFiles, png}},
        {"an image that does not read: the next one, then text",
         {jpeg, png, utf8},
         {{png, unavailable()}},
         {png, jpeg}},
        {"no image reads: text", {png, utf8, plain}, {{png, unavailable()}, {utf8, unavailable()}}, {png, utf8, plain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readOneAtATime(c.offered, c.answers), c.order);
    }
}

TEST(PasteboardReadRuleTest, ReadSideBySideTheMootGroupsAreDroppedAfter) {
    const QString uriList = QStringLiteral("text/uri-list"), png = QStringLiteral("image/png");
    const QString utf8 = QStringLiteral("text/plain;charset=utf-8"), html = QStringLiteral("text/html");
    // Asked all at once: what a first answer may make moot too.
    EXPECT_EQ(targetsOf(PasteboardReadRule::wanted({utf8, png, uriList, html}, {})),
              (QStringList{uriList, png, utf8, html}));
    // All four targets read whole, as when they are asked for together and no answer could stop
    // another.
    const QHash<QString, TargetData> all{
        {uriList, whole("file:///tmp/a")}, {png, whole("PNG")}, {utf8, whole("a")}, {html, whole("<b>a</b>")}};
    // The file list wins, so png and utf8 are dropped although both read whole; the list and the
    // html remain, 2 of 4.
    EXPECT_EQ(PasteboardReadRule::kept({utf8, png, uriList, html}, all).keys().size(), 2);
    EXPECT_TRUE(PasteboardReadRule::kept({utf8, png, uriList, html}, all).contains(html));
    const QHash<QString, TargetData> imageAndText{{png, whole("PNG")}, {utf8, whole("a")}};
    // With no files offered, the image that read whole pushes out the text.
    EXPECT_EQ(PasteboardReadRule::kept({utf8, png}, imageAndText).keys(), QList<QString>{png});
    const QHash<QString, TargetData> brokenImage{{png, unavailable()}, {utf8, whole("a")}};
    // An image that did not read pushes nothing out, and its own failed answer is kept beside the
    // text, hence 2 and not 1.
    EXPECT_EQ(PasteboardReadRule::kept({utf8, png}, brokenImage).size(), 2);
}

}  // namespace
}  // namespace kavra
