// A visit checked in at a time this desk's clock skips: 02:30 on 31 March 2024, when Berlin moves
// from 02:00 to 03:00 (the test runs with TZ=Europe/Berlin), as a desk in another zone stores it.
// Every action of both lists, and of the details page after Edit, acts on that visit.
#include "frmMainDetailsFixture.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

namespace {

const QString PassNo = QStringLiteral("0002");
const QString SkippedTime = QStringLiteral("2024-03-31 02:30:00");

class frmMainStoredCheckInTest : public frmMainDetailsTest {
protected:
    // The assertion checks the test's premise before any case runs. In a zone that skips 02:00 to
    // 03:00 on this date, a QDateTime built from local 02:30 is invalid. If TZ is not applied, the
    // cases would not touch the gap, so the test stops and prints the zone it got.
    void SetUp() override {
        frmMainDetailsTest::SetUp();
        ASSERT_FALSE(QDateTime(QDate(2024, 3, 31), QTime(2, 30)).isValid())
            << "the desk's clock does not skip the hour; TZ is " << qgetenv("TZ").toStdString();
    }

    // Visit 0001 at an ordinary time and 0002 at the skipped one, both still in.
    static void StoreVisits() {
        // Clearing the table first gives every loop pass the same two rows, since earlier cases
        // check out, delete or rename visit 0002.
        Execute(QStringLiteral("DELETE FROM [VisitorRegister]"));
        StoreVisit(QStringLiteral("0001"), QStringLiteral("Ann Lee"),
                   QStringLiteral("2024-03-30 09:00:00"));
        StoreVisit(PassNo, QStringLiteral("Ben Ode"), SkippedTime);
    }

    // Reads one column of one visit straight from the database. When the query fails or finds no
    // row, it returns the marker text "<no visit>" instead of a null. That keeps a deleted visit
    // apart from a null column such as the CheckedOut of a visit that is still in.
    static QVariant Stored(const QString& passNo, const char* column) {
        const std::optional<RecordSet> row = DBManager().GetRecordSet(
            QStringLiteral("SELECT [") + QString::fromLatin1(column) +
                QStringLiteral("] FROM [VisitorRegister] WHERE [PassNo] = ?"),
            {passNo});
        return row && !row->AtEnd() ? row->Field(0) : QVariant(QStringLiteral("<no visit>"));
    }

    // The search list is filled by switching to search mode and pressing Search. Any other name
    // switches to the checked-in list.
    void ShowList(frmMain& main, const QString& list) const {
        if (list == u"lstSearchResults") {
            main.EnableSearchMode();
            Click("btnSearch");
        } else {
            main.EnableCheckedInListMode();
        }
    }
};

TEST_F(frmMainStoredCheckInTest, BothListsShowTheVisitAtTheTimeItWasStored) {
    frmMain& main = OpenWindow();
    StoreVisits();
    for (const char* list : {"lstCheckedInList", "lstSearchResults"}) {
        SCOPED_TRACE(list);
        ShowList(main, QString::fromLatin1(list));
        // The check-in is column 9 of the search list and column 5 of the checked-in list.
        // QStringList::value returns an empty string past the end, so a short row fails the
        // expectation instead of crashing.
        const int column = QString::fromLatin1(list) == u"lstSearchResults" ? 9 : 5;
        const QList<QStringList> rows = Rows(list);
        // The row is found by its pass number in column 0, not by its position, since both visits
        // are listed.
        const auto shown = std::find_if(rows.begin(), rows.end(), [](const QStringList& row) {
            return row.value(0) == PassNo;
        });
        ASSERT_NE(shown, rows.end());
        // The list shows the stored wall-clock text, 02:30 AM, even though that local time does
        // not exist on this desk.
        EXPECT_EQ(shown->value(column), QStringLiteral("31-Mar-2024 02:30:00 AM"));
    }
}

TEST_F(frmMainStoredCheckInTest, EveryActionActsOnTheVisit) {
    enum class Effect { CheckedOut, Deleted, Printed, Opened, Updated };
    struct Case {
        const char* list;
        const char* entry;
        // The details page's button pressed after Edit, if any.
        const char* button;
        Effect effect;
    };
    // Each list's context-menu entries are paired with the effect to check. Edit appears four
    // times: once alone, where only the details page opens, and three times followed by one of the
    // details page's buttons.
    const Case cases[] = {
        {"lstCheckedInList", "mnuCheckout", nullptr, Effect::CheckedOut},
        {"lstCheckedInList", "mnuDelete", nullptr, Effect::Deleted},
        {"lstCheckedInList", "mnuPrintPass", nullptr, Effect::Printed},
        {"lstCheckedInList", "mnuEdit", nullptr, Effect::Opened},
        {"lstCheckedInList", "mnuEdit", "btnUpdate", Effect::Updated},
        {"lstCheckedInList", "mnuEdit", "btnCheckOut", Effect::CheckedOut},
        {"lstCheckedInList", "mnuEdit", "btnDelete", Effect::Deleted},
        {"lstSearchResults", "mnuSearchCheckout", nullptr, Effect::CheckedOut},
        {"lstSearchResults", "mnuSearchDelete", nullptr, Effect::Deleted},
        {"lstSearchResults", "mnuSearchPrint", nullptr, Effect::Printed},
        {"lstSearchResults", "mnuSearchEdit", nullptr, Effect::Opened},
        {"lstSearchResults", "mnuSearchEdit", "btnUpdate", Effect::Updated},
        {"lstSearchResults", "mnuSearchEdit", "btnCheckOut", Effect::CheckedOut},
        {"lstSearchResults", "mnuSearchEdit", "btnDelete", Effect::Deleted},
    };
    frmMain& main = OpenWindow();
    ClosePassWindows();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.button != nullptr ? " + " : "") +
                     (c.button != nullptr ? c.button : ""));
        StoreVisits();
        ShowList(main, QString::fromLatin1(c.list));
        // After selecting the row, the recorded message boxes and printed pass numbers are
        // cleared, so the checks see only this case's output.
        Select(c.list, PassNo);
        MsgBox::ClearRecorded();
        passNumbersShown.clear();

        // Unanswered, a question takes Yes.
        Child<QAction>(QString::fromLatin1(c.entry))->trigger();
        // The details page must show the stored name before it is changed. Only Update is expected
        // to save "Ben Ode-Smith". Check Out keeps "Ben Ode", and Delete removes the row.
        if (c.button != nullptr) {
            ASSERT_EQ(Edit("txtName")->text(), QStringLiteral("Ben Ode"));
            Edit("txtName")->setText(QStringLiteral("Ben Ode-Smith"));
            Click(c.button);
        }

        // Any message shown must be a question, so an error or warning box fails the case.
        for (const MsgBox::Shown& shown : MsgBox::Recorded()) {
            EXPECT_EQ(shown.icon, MsgBox::Icon::Question) << shown.text.toStdString();
        }
        switch (c.effect) {
        case Effect::CheckedOut:
            EXPECT_FALSE(Stored(PassNo, "CheckedOut").isNull());
            // The name edited before Check Out must not have been saved with the check-out.
            EXPECT_EQ(Stored(PassNo, "Name").toString(), QStringLiteral("Ben Ode"));
            break;
        case Effect::Deleted:
            EXPECT_EQ(Stored(PassNo, "Name").toString(), QStringLiteral("<no visit>"));
            break;
        case Effect::Printed:
            EXPECT_EQ(passNumbersShown, QStringList{PassNo});
            // The printed pass shows the check-in to the minute, without seconds.
            EXPECT_TRUE(PdfText().contains(QStringLiteral("31-Mar-2024 02:30 AM")))
                << PdfText().toStdString();
            break;
        case Effect::Opened:
            EXPECT_TRUE(Shown(QStringLiteral("fraMain")));
            EXPECT_EQ(Edit("txtPassNo")->text(), PassNo);
            EXPECT_EQ(Edit("txtName")->text(), QStringLiteral("Ben Ode"));
            EXPECT_TRUE(Shown(QStringLiteral("btnCheckOut")));
            // Cancel leaves the details page before the next case shows a list again.
            Click("btnCancel");
            break;
        case Effect::Updated:
            EXPECT_EQ(Stored(PassNo, "Name").toString(), QStringLiteral("Ben Ode-Smith"));
            // Update must save the name without checking the visit out.
            EXPECT_TRUE(Stored(PassNo, "CheckedOut").isNull());
            break;
        }
        if (c.effect != Effect::Deleted) {
            // Except after a deletion, the stored CheckedIn text must still equal the skipped time
            // exactly. Any action that rewrites the check-in shows up here.
            EXPECT_EQ(Stored(PassNo, "CheckedIn").toString(), SkippedTime);
        }
        // The other visit is left alone.
        EXPECT_EQ(Stored(QStringLiteral("0001"), "Name").toString(), QStringLiteral("Ann Lee"));
        // Visit 0001 is still in, so no action touched it.
        EXPECT_TRUE(Stored(QStringLiteral("0001"), "CheckedOut").isNull());
    }
}

} // namespace
