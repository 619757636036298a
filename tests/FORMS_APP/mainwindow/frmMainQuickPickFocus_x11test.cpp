// On a real window system: closing the Quick Pick panel with a second F2 or a second click on its
// icon leaves the focus where it was, so what is typed next lands there, and the next F2 or click
// opens the panel again.
#include "frmMainFixture.h"

#include "WindowWait.h"
#include "mainwindow/LinkLabel.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace {

// Keys go where the focus is, as from a keyboard.
void Type(Qt::Key key) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key);
}

void Type(const QString& text) {
    QTest::keyClicks(static_cast<QWidget*>(nullptr), text);
}

class frmMainQuickPickFocusTest : public frmMainTest {
protected:
    // The main window shown and active, so keys and focus behave as on a desk.
    void OpenActiveWindow() {
        OpenWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), WindowWaitMs));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), WindowWaitMs));
    }
    QLineEdit* Box(const char* name) const { return Child<QLineEdit>(QString::fromLatin1(name)); }
    bool PanelShown() const {
        return Child<QGroupBox>(QStringLiteral("fraSimpleSearch"))->isVisible();
    }
    void ClickInto(const char* box) const {
        QTest::mouseClick(Box(box), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }
    void ClickIcon(const char* icon) const {
        QTest::mouseClick(Child<LinkLabel>(QString::fromLatin1(icon)), Qt::LeftButton,
                          Qt::NoModifier, QPoint(5, 5));
    }
    // Lists everything and double-clicks the first row, as a hand does.
    void PickFirstRow() const {
        QTest::mouseClick(Child(QStringLiteral("btnQuickSearch")), Qt::LeftButton, Qt::NoModifier,
                          QPoint(5, 5));
        auto* grid = Child<QTreeView>(QStringLiteral("lstQuickGrid"));
        ASSERT_GT(grid->model()->rowCount(), 0);
        const QPoint at = grid->visualRect(grid->model()->index(0, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
};

TEST_F(frmMainQuickPickFocusTest, ClosingLeavesTheFocusWhereItWas) {
    ASSERT_NO_FATAL_FAILURE(OpenActiveWindow());
    const struct {
        const char* what;
        const char* box; // where the focus is when the panel is opened and closed
        std::function<void()> toggle;
    } cases[] = {
        {"F2 in the name box", "txtName", [] { Type(Qt::Key_F2); }},
        {"F2 in the to-meet box", "txtToMeet", [] { Type(Qt::Key_F2); }},
        {"visitor icon", "txtEmail", [this] { ClickIcon("imgHelpVisitor"); }},
        {"employee icon", "txtToMeet", [this] { ClickIcon("imgHelpEmployee"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Box(c.box)->clear();
        ClickInto(c.box);
        ASSERT_EQ(QApplication::focusWidget(), Box(c.box));

        c.toggle();
        ASSERT_TRUE(PanelShown());
        EXPECT_EQ(QApplication::focusWidget(), Box("txtFraName"));

        ClickInto(c.box);
        c.toggle();
        EXPECT_FALSE(PanelShown());
        EXPECT_EQ(QApplication::focusWidget(), Box(c.box));
        Type(QStringLiteral("typed"));
        EXPECT_EQ(Box(c.box)->text(), QStringLiteral("typed"));
        EXPECT_TRUE(Box("txtFraName")->text().isEmpty());

        c.toggle();
        EXPECT_TRUE(PanelShown()) << "a third press opens it again";
        EXPECT_EQ(QApplication::focusWidget(), Box("txtFraName"));
        Child<QGroupBox>(QStringLiteral("fraSimpleSearch"))->hide();
    }
}

// After a pick the focus is back in the box the panel fills, whether F2 in that box or its icon
// opened the panel, and the picked text is not selected, so typing goes on after it.
TEST_F(frmMainQuickPickFocusTest, PickReturnsTheFocusToTheFilledBox) {
    Execute(QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo], [Name], [Company], [ToMeet], "
                           "[Department]) VALUES ('0001', 'Ann Lee', 'Acme', 'Bob Smith', 'HR')"));
    ASSERT_NO_FATAL_FAILURE(OpenActiveWindow());
    const struct {
        const char* what;
        const char* from; // where the focus is when the panel is opened
        std::function<void()> open;
        const char* filled;
        const char* picked;
    } cases[] = {
        {"F2 in the name box", "txtName", [] { Type(Qt::Key_F2); }, "txtName", "Ann Lee"},
        {"F2 in the to-meet box", "txtToMeet", [] { Type(Qt::Key_F2); }, "txtToMeet", "Bob Smith"},
        {"visitor icon", "txtEmail", [this] { ClickIcon("imgHelpVisitor"); }, "txtName", "Ann Lee"},
        {"employee icon", "txtEmail", [this] { ClickIcon("imgHelpEmployee"); }, "txtToMeet",
         "Bob Smith"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Box(c.filled)->clear();
        ClickInto(c.from);
        ASSERT_EQ(QApplication::focusWidget(), Box(c.from));
        c.open();
        ASSERT_TRUE(PanelShown());
        PickFirstRow();
        ASSERT_FALSE(PanelShown());
        EXPECT_EQ(Box(c.filled)->text(), QString::fromLatin1(c.picked));
        EXPECT_EQ(QApplication::focusWidget(), Box(c.filled));
        EXPECT_FALSE(Box(c.filled)->hasSelectedText());
        Type(QStringLiteral("!"));
        EXPECT_EQ(Box(c.filled)->text(), QString::fromLatin1(c.picked) + u'!');
    }
}

} // namespace
