#include "Services/Hotkeys/SidebarFixture.h"
#include "Views/SidebarSearchFieldEditor.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

using namespace kavra;
using namespace kavra::test;
using namespace std::chrono_literals;

namespace {

// The sidebar's search as a real line edit in a window, its text bound to the
// sidebar's query as the search bar binds it.
class SidebarSearchFieldTest : public SidebarKeyTest {
protected:
    SidebarSearchFieldTest() {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        password = new QLineEdit(&window);
        password->setEchoMode(QLineEdit::Password);
        layout->addWidget(field);
        layout->addWidget(password);
        window.show();
        makeSidebarModel();
        showWith({QStringLiteral("one")});
        QObject::connect(&model->sidebarResults(), &ResultsController::searchQueryChanged, field, [this] {
            const QString query = model->sidebarResults().searchQuery();
            if (field->text() != query) field->setText(query);
        });
        advance(1000ms);
    }

    QWidget window;
    QLineEdit* field = nullptr;
    QLineEdit* password = nullptr;
};

}  // namespace

TEST_F(SidebarSearchFieldTest, OnlyTheFocusedPlainFieldIsTheFieldEditor) {
    field->setFocus();
    EXPECT_EQ(SidebarSearchFieldEditor::fieldEditorOf(&window), field);
    password->setFocus();
    EXPECT_EQ(SidebarSearchFieldEditor::fieldEditorOf(&window), nullptr);
}

TEST_F(SidebarSearchFieldTest, ALetterTypedWhileTheFieldTakesTheFocusWithItsTextSelectedIsAppended) {
    model->setSidebarHasExplicitSelection(true);
    EXPECT_TRUE(press(letter(QChar('a'))));
    advance(50ms);
    // The view moves the focus in; taking it selected the whole text.
    field->setFocus();
    field->selectAll();
    SidebarSearchFieldEditor editor(field);
    panel->editor = &editor;
    model->setSidebarHasExplicitSelection(false);
    model->setSidebarSearchBarFocused(true);

    EXPECT_TRUE(press(letter(QChar('b'))));
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_EQ(field->cursorPosition(), 2);

    // With a plain caret the field edits itself: keys go in at the caret.
    EXPECT_TRUE(press(keyPress(keys::keyLeft)));
    EXPECT_TRUE(press(letter(QChar('x'))));
    EXPECT_EQ(field->text(), QStringLiteral("axb"));
    EXPECT_EQ(model->sidebarResults().searchQuery(), QStringLiteral("axb"));
    EXPECT_TRUE(press(keyPress(keys::keyDelete)));
    EXPECT_EQ(model->sidebarResults().searchQuery(), QStringLiteral("ab"));
}
