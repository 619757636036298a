// Two desks show one visit as checked in. Desk B checks it out first; desk A checks it out a moment
// later, from its checked-in list, from its details page after Edit, or from its search list while
// it asks its question: desk B's check-out time stands, desk A is told the visitor is out already,
// and its checked-in list no longer holds the visit.
#include "frmMainDetailsFixture.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

#include <functional>

namespace {

const QString PassNo = QStringLiteral("0002");
const QString DeskBCheckOut = QStringLiteral("2024-03-03 11:00:00");
const QString AlreadyOut = QStringLiteral("Visitor is already checked-out!");

class frmMainOtherDeskCheckOutTest : public frmMainDetailsTest {
protected:
    // Visits 0001 and 0002, both still in.
    static void StoreTwoVisits() {
        Execute(QStringLiteral("DELETE FROM [VisitorRegister]"));
        StoreVisit(QStringLiteral("0001"), QStringLiteral("Ann Lee"),
                   QStringLiteral("2024-03-03 09:00:00"));
        StoreVisit(PassNo, QStringLiteral("Ben Ode"), QStringLiteral("2024-03-03 10:00:00"));
    }

    // Desk B's check-out of 0002, through a connection of its own.
    static void DeskBChecksOut() {
        Execute(QStringLiteral("UPDATE [VisitorRegister] SET [CheckedOut] = '") + DeskBCheckOut +
                QStringLiteral("' WHERE [PassNo] = '0002'"));
    }

    static QString StoredCheckOut() {
        const std::optional<RecordSet> row = DBManager().GetRecordSet(
            QStringLiteral("SELECT [CheckedOut] FROM [VisitorRegister] WHERE [PassNo] = ?"),
            {PassNo});
        return row && !row->AtEnd() ? row->Field(0).toString() : QStringLiteral("<no visit>");
    }

    void Trigger(const char* entry) const { Child<QAction>(QString::fromLatin1(entry))->trigger(); }

    void ShowSearchResults(frmMain& main) const {
        main.EnableSearchMode();
        Click("btnSearch");
    }
};

TEST_F(frmMainOtherDeskCheckOutTest, TheFirstCheckOutStandsAndTheSecondDeskIsTold) {
    const QString listQuestion = QStringLiteral("Are you sure to check-out the selected Visitor!");
    const QString searchQuestion = QStringLiteral("Are you sure to check-out selected visitor!");
    struct Case {
        const char* name;
        // Desk A's steps, desk B's check-out among them.
        std::function<void(frmMain&)> act;
        QStringList boxes;
        // The page desk A is on afterwards.
        const char* page;
    };
    const Case cases[] = {
        {"checked-in list",
         [this](frmMain& main) {
             main.EnableCheckedInListMode();
             Select("lstCheckedInList", PassNo);
             DeskBChecksOut();
             Trigger("mnuCheckout");
         },
         {listQuestion, AlreadyOut},
         "fraCheckedInList"},
        {"details page opened from the checked-in list",
         [this](frmMain& main) {
             main.EnableCheckedInListMode();
             Select("lstCheckedInList", PassNo);
             Trigger("mnuEdit");
             ASSERT_EQ(Edit("txtName")->text(), QStringLiteral("Ben Ode"));
             DeskBChecksOut();
             Click("btnCheckOut");
         },
         {AlreadyOut},
         "fraCheckedInList"},
        {"details page opened from the search list",
         [this](frmMain& main) {
             ShowSearchResults(main);
             Select("lstSearchResults", PassNo);
             Trigger("mnuSearchEdit");
             ASSERT_EQ(Edit("txtName")->text(), QStringLiteral("Ben Ode"));
             DeskBChecksOut();
             Click("btnCheckOut");
         },
         {AlreadyOut},
         "fraSearch"},
        {"search list, desk B acting while the question is open",
         [this](frmMain& main) {
             ShowSearchResults(main);
             Select("lstSearchResults", PassNo);
             MsgBox::QueueAnswer(MsgBox::Result::Yes, [] { DeskBChecksOut(); });
             Trigger("mnuSearchCheckout");
         },
         {searchQuestion, AlreadyOut},
         "fraSearch"},
    };
    frmMain& main = OpenWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreTwoVisits();
        MsgBox::ClearRecorded();

        c.act(main);
        EXPECT_EQ(StoredCheckOut(), DeskBCheckOut);
        EXPECT_EQ(Messages(), c.boxes);
        if (!MsgBox::Recorded().empty()) {
            const MsgBox::Shown& told = MsgBox::Recorded().back();
            EXPECT_EQ(told.icon, MsgBox::Icon::Information);
            EXPECT_EQ(told.buttons, MsgBox::Buttons::OK);
            EXPECT_EQ(told.title, QStringLiteral("Quorvane Lite"));
        }
        // As after a check-out: the desk is back on its list, and the visit is out of the
        // checked-in list, refilled or not.
        const QString page = QString::fromLatin1(c.page);
        EXPECT_TRUE(Shown(page));
        if (page == u"fraCheckedInList") {
            EXPECT_EQ(Listed("lstCheckedInList"), QStringList{QStringLiteral("0001")});
            EXPECT_TRUE(Child<QTreeView>(QStringLiteral("lstCheckedInList"))
                            ->selectionModel()
                            ->selectedRows()
                            .isEmpty());
        }
        main.EnableCheckedInListMode();
        EXPECT_EQ(Listed("lstCheckedInList"), QStringList{QStringLiteral("0001")});
    }
}

} // namespace
