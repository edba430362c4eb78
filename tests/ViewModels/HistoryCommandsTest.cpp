// The command line's list lines: one clip a line whatever its text holds.
#include "ViewModels/HistoryCommands.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

TEST(HistoryCommands, AListLineIsTheFirstLineThatIsNotBlankWithItsControlsEscaped) {
    const struct {
        QString text;
        QByteArray line;
    } cases[] = {
        {QStringLiteral("plain"), "7\tplain\n"},
        {QStringLiteral("\n  \nsecond\tcolumn\r\nthird"), "7\tsecond\\tcolumn\\r\n"},
        {QStringLiteral("back\\slash é"), "7\tback\\\\slash \xc3\xa9\n"},
        {QStringLiteral(""), "7\t\n"},
        {QString(300, u'x'), "7\t" + QByteArray(200, 'x') + "\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(HistoryCommands::formatLine(7, c.text), c.line) << c.text.toStdString();
}

}  // namespace
}  // namespace kavra
