/*
 * Tests the main window's two visitor lists, the search results and the checked-in list. They
 * cover header-click sorting, the hint and pop-up menu a row click brings, and the Print, Check
 * Out, Edit and Delete entries: their confirmations, their failures, and what each does to the
 * rows and the selection. frmMainListsTest builds on frmMainSearchTest with helpers that click
 * headers and rows in a QTreeView, trigger menu actions by object name, refill either list and
 * click its second row, and read a visit's CheckedOut straight from the register. Confirmations
 * are answered through MsgBox's queued answers. Each failure case creates its own cause before
 * triggering the entry: a photo folder that cannot change, a visit deleted beforehand, or a write
 * lock on the database.
 */
#include "frmMainSearchFixture.h"

#include "DatabaseWriteLock.h"
#include "SkippedCase.h"
#include "UnchangeableFolder.h"
#include "mainwindow/VisitorListModel.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

namespace {

class frmMainListsTest : public frmMainSearchTest {
protected:
    QTreeView* CheckedInView() const {
        return Child<QTreeView>(QStringLiteral("lstCheckedInList"));
    }
    // qobject_cast gives null if the view's model is not a VisitorListModel.
    VisitorListModel* CheckedIn() const {
        return qobject_cast<VisitorListModel*>(CheckedInView()->model());
    }

    // Clicks 5 pixels inside the column's section at half the header's height, in the header
    // viewport's coordinates, as a receptionist clicking the header would.
    static void ClickHeader(QTreeView* list, int column) {
        QHeaderView* header = list->header();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }

    // The centre of the row's first cell, in the viewport coordinates that QTest mouse calls
    // expect.
    static QPoint RowPoint(QTreeView* list, int row) {
        return list->visualRect(list->model()->index(row, 0)).center();
    }

    // Clicks a row with the button; answers the name of the menu that popped up ("" for none)
    // and closes it.
    static QString ClickRow(QTreeView* list, int row, Qt::MouseButton button) {
        // The zero-delay timer runs from the event loop, either during the click or in the
        // processEvents after it; when the click opens a menu that runs its own loop, this timer
        // is what reads and closes the menu so the click can return.
        QString popped;
        QTimer::singleShot(0, [&popped] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popped = popup->objectName();
                popup->close();
            }
        });
        // Row -1 clicks 5 pixels from the viewport's bottom-left corner, below the rows of a short
        // list, so no row is hit.
        const QPoint point =
            row < 0 ? QPoint(5, list->viewport()->height() - 5) : RowPoint(list, row);
        QTest::mouseClick(list->viewport(), button, {}, point);
        QApplication::processEvents();
        return popped;
    }

    // Triggers the action without opening its menu, so the handler acts on whatever row is
    // selected at that moment.
    void Trigger(const char* entry) const { Child<QAction>(QString::fromLatin1(entry))->trigger(); }

    // The search list or the checked-in list filled afresh, and its second row clicked.
    QTreeView* ShowListAndClickSecondRow(frmMain& main, bool search) const {
        // The list is filled again before each click, so changes from earlier cases do not carry
        // over; row 1 is the second row in the list's current order.
        QTreeView* list = search ? ResultsView() : CheckedInView();
        if (search) {
            main.EnableSearchMode();
            Search();
        } else {
            main.EnableCheckedInListMode();
        }
        ClickRow(list, 1, Qt::LeftButton);
        return list;
    }

    static QString CheckedOutOf(const char* passNo) {
        const auto rows = DBManager().GetRecordSet(
            QStringLiteral("SELECT [CheckedOut] FROM [VisitorRegister] WHERE [PassNo] = ?"),
            {QString::fromLatin1(passNo)});
        return rows && rows->RecordCount() == 1 ? rows->Text(0, 0) : QStringLiteral("<none>");
    }

    // Opens the search page and searches with the filters as the page leaves them.
    void SearchAll() {
        OpenSearchPage();
        Search();
    }
};

// Pass numbers that sort one way as text (0002, 10000, 9999) and another as numbers (2, 9999,
// 10000), names in mixed case, and only 10000 still checked in.
void AddSortableVisits() {
    frmMainSearchTest::AddVisits({
        {"9999", "bob", "2024-01-02 09:00:00", "2024-01-02 10:00:00"},
        {"10000", "Alice", "2024-02-01 09:00:00", nullptr},
        {"0002", "carol", "2024-02-01 20:00:00", "2024-02-02 08:00:00"},
    });
}

} // namespace

// The first header click on a column sorts it ascending, each further click turns the order; a
// click on the key column to begin with (the pass number) sorts it descending. Pass numbers sort
// by number and dates by date.
TEST_F(frmMainListsTest, HeaderClicksSortTheSearchList) {
    AddSortableVisits();
    SearchAll();
    // Each entry is the order after one click. Column 0 first sorts by pass-number value,
    // descending (10000, 9999, 0002); column 1 sorts names ascending without regard to case
    // (Alice, bob, carol); column 9 sorts check-in times (9999, 10000, 0002).
    const struct {
        int column;
        QStringList order;
    } clicks[] = {
        {0, {QStringLiteral("10000"), QStringLiteral("9999"), QStringLiteral("0002")}},
        {1, {QStringLiteral("10000"), QStringLiteral("9999"), QStringLiteral("0002")}},
        {1, {QStringLiteral("0002"), QStringLiteral("9999"), QStringLiteral("10000")}},
        {1, {QStringLiteral("10000"), QStringLiteral("9999"), QStringLiteral("0002")}},
        {0, {QStringLiteral("0002"), QStringLiteral("9999"), QStringLiteral("10000")}},
        {9, {QStringLiteral("9999"), QStringLiteral("10000"), QStringLiteral("0002")}},
        {9, {QStringLiteral("0002"), QStringLiteral("10000"), QStringLiteral("9999")}},
        // Empty Checked-Out cells come first.
        {10, {QStringLiteral("10000"), QStringLiteral("9999"), QStringLiteral("0002")}},
    };
    int step = 0;
    for (const auto& click : clicks) {
        // The step number goes into the trace because columns repeat across steps.
        SCOPED_TRACE(++step);
        ClickHeader(ResultsView(), click.column);
        EXPECT_EQ(ListedPassNumbers(), click.order);
        EXPECT_EQ(ResultsView()->header()->sortIndicatorSection(), click.column);
    }
    // The chosen sort stays for the next search.
    Search();
    // The last order, by Checked-Out, must hold after a fresh search.
    EXPECT_EQ(ListedPassNumbers(), clicks[std::size(clicks) - 1].order);
}

TEST_F(frmMainListsTest, HeaderClicksSortTheCheckedInList) {
    AddSortableVisits();
    frmMain& main = OpenWindow();
    main.EnableCheckedInListMode();
    const auto order = [this] {
        QStringList passNumbers;
        for (int row = 0; row < CheckedIn()->rowCount(); ++row) {
            passNumbers.append(CheckedIn()->ItemText(row));
        }
        return passNumbers;
    };
    // Only 10000 has no CheckedOut, so it is listed alone until every CheckedOut is cleared and
    // the list is refilled with all three.
    ASSERT_EQ(order(), QStringList({QStringLiteral("10000")}));
    Execute(QStringLiteral("UPDATE [VisitorRegister] SET [CheckedOut] = NULL"));
    main.EnableCheckedInListMode();
    // Column 5 first sorts by check-in time ascending (9999, 10000, 0002), and a second click
    // reverses it.
    ClickHeader(CheckedInView(), 5);
    EXPECT_EQ(order(), QStringList({QStringLiteral("9999"), QStringLiteral("10000"),
                                    QStringLiteral("0002")}));
    ClickHeader(CheckedInView(), 5);
    EXPECT_EQ(order(), QStringList({QStringLiteral("0002"), QStringLiteral("10000"),
                                    QStringLiteral("9999")}));
    // A click on column 0 then orders by pass-number value ascending, 2 before 9999 before 10000.
    ClickHeader(CheckedInView(), 0);
    EXPECT_EQ(order(), QStringList({QStringLiteral("0002"), QStringLiteral("9999"),
                                    QStringLiteral("10000")}));
}

// A left click on a row gives the hint, a right click the list's own menu; on an empty list
// neither happens.
TEST_F(frmMainListsTest, HintsAndMenus) {
    AddSortableVisits();
    frmMain& main = OpenSearchPage();
    // Before any search the results list is empty, so the right click hits no row: no menu opens
    // and the status panel keeps its text.
    const QString before = Panel(1);
    EXPECT_EQ(ClickRow(ResultsView(), -1, Qt::RightButton), QString());
    EXPECT_EQ(Panel(1), before);

    Search();
    EXPECT_EQ(ClickRow(ResultsView(), 1, Qt::LeftButton), QString());
    EXPECT_EQ(Panel(1), QStringLiteral("Double click to edit or Right click for more options"));
    // Each list pops up its own menu, told apart by object name.
    EXPECT_EQ(ClickRow(ResultsView(), 0, Qt::RightButton), QStringLiteral("mnuSearchOptions"));
    EXPECT_EQ(Panel(1), QStringLiteral("Choose the option from the menu"));

    main.EnableCheckedInListMode();
    EXPECT_EQ(ClickRow(CheckedInView(), 0, Qt::RightButton), QStringLiteral("mnuOptions"));

    // Captions in action order, with separators as empty strings; the search menu's check-out
    // caption differs from the checked-in menu's.
    const struct {
        const char* menu;
        QStringList entries;
    } menus[] = {
        {"mnuOptions",
         {QStringLiteral("&Print Pass"), QStringLiteral("&Check Out"), QString(),
          QStringLiteral("&Edit"), QStringLiteral("&Delete")}},
        {"mnuSearchOptions",
         {QStringLiteral("&Print Pass"), QStringLiteral("Check-Out"), QString(),
          QStringLiteral("&Edit"), QStringLiteral("&Delete")}},
    };
    for (const auto& menu : menus) {
        QStringList captions;
        for (const QAction* action : Child<QMenu>(QString::fromLatin1(menu.menu))->actions()) {
            captions.append(action->isSeparator() ? QString() : action->text());
        }
        EXPECT_EQ(captions, menu.entries) << menu.menu;
    }
}

// Each confirmation answered No leaves the list and the record as they were.
TEST_F(frmMainListsTest, AnsweringNoChangesNothing) {
    AddVisits({{"0001", "Ann", "2024-03-04 09:00:00"}, {"0002", "Bob", "2024-03-04 10:00:00"}});
    const struct {
        const char* page;
        const char* entry;
        const char* question;
        const char* title;
    } cases[] = {
        {"search", "mnuSearchDelete", "Are you sure to delete the selected entry!",
         "Confirm Delete"},
        {"search", "mnuSearchCheckout", "Are you sure to check-out selected visitor!",
         "Confirm Checkout"},
        {"checked-in", "mnuDelete", "Are you sure to delete the selected entry!", "Confirm Delete"},
        {"checked-in", "mnuCheckout", "Are you sure to check-out the selected Visitor!",
         "Confirm Checkout"},
    };
    frmMain& main = OpenSearchPage();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.entry);
        const bool search = QByteArray(entry.page) == "search";
        QTreeView* list = ShowListAndClickSecondRow(main, search);
        // Earlier boxes are cleared and one No is queued, so exactly one confirmation is expected
        // and it gets that answer.
        MsgBox::ClearRecorded();
        MsgBox::QueueAnswer(MsgBox::Result::No);
        Trigger(entry.entry);
        ASSERT_EQ(MsgBox::Recorded().size(), 1U);
        EXPECT_EQ(MsgBox::Recorded().front().text, QString::fromLatin1(entry.question));
        EXPECT_EQ(MsgBox::Recorded().front().title, QString::fromLatin1(entry.title));
        EXPECT_EQ(MsgBox::Recorded().front().icon, MsgBox::Icon::Question);
        EXPECT_EQ(MsgBox::Recorded().front().buttons, MsgBox::Buttons::YesNo);
        // Both rows stay, and 0002's CheckedOut stays NULL, which reads as empty text.
        EXPECT_EQ(list->model()->rowCount(), 2);
        EXPECT_EQ(CheckedOutOf("0002"), QString());
    }
}

TEST_F(frmMainListsTest, DeleteFromTheSearchListRemovesOnlyThatRow) {
    AddVisits({{"0001", "Ann", "2024-03-04 09:00:00"},
               {"0002", "Bob", "2024-03-04 10:00:00"},
               {"0003", "Cy", "2024-03-04 11:00:00"}});
    SearchAll();
    ClickRow(ResultsView(), 1, Qt::LeftButton);
    Trigger("mnuSearchDelete");
    EXPECT_EQ(ListedPassNumbers(), QStringList({QStringLiteral("0001"), QStringLiteral("0003")}));
    EXPECT_EQ(CheckedOutOf("0002"), QStringLiteral("<none>"));
    EXPECT_EQ(CheckedOutOf("0003"), QString());
}

// Checking out from the search list asks first, then searches again with the same filters; a
// visit already checked out only gets the notice.
TEST_F(frmMainListsTest, CheckOutFromTheSearchList) {
    AddVisits({{"0001", "Ann", "2024-03-04 09:00:00", "2024-03-04 10:00:00"},
               {"0002", "Bob", "2024-03-04 10:00:00"}});
    SearchAll();
    // Row 0 is 0001, already checked out, so the entry shows only the information notice and asks
    // nothing; CheckedOut keeps its time.
    ClickRow(ResultsView(), 0, Qt::LeftButton);
    Trigger("mnuSearchCheckout");
    ASSERT_EQ(MsgBox::Recorded().size(), 1U);
    EXPECT_EQ(MsgBox::Recorded().front().text, QStringLiteral("Visitor is already checked-out!"));
    EXPECT_EQ(MsgBox::Recorded().front().icon, MsgBox::Icon::Information);
    EXPECT_EQ(CheckedOutOf("0001"), QStringLiteral("2024-03-04 10:00:00"));

    // The name filter narrows the search to 0002; after the check-out the list is searched again
    // with that filter, so 0002 stays listed, now with a time in column 10.
    SetText("txtSearchName", QStringLiteral("bob"));
    Search();
    ClickRow(ResultsView(), 0, Qt::LeftButton);
    MsgBox::ClearRecorded();
    Trigger("mnuSearchCheckout");
    ASSERT_EQ(MsgBox::Recorded().size(), 1U);
    EXPECT_EQ(MsgBox::Recorded().front().title, QStringLiteral("Confirm Checkout"));
    EXPECT_FALSE(CheckedOutOf("0002").isEmpty());
    ASSERT_EQ(ListedPassNumbers(), QStringList({QStringLiteral("0002")}));
    EXPECT_FALSE(Results()->Text(0, 10).isEmpty()) << "the list was searched again";
    // The filter text is also remembered under SVName.
    EXPECT_EQ(UserValue("SVName"), QStringLiteral("bob"));
}

TEST_F(frmMainListsTest, CheckOutFromTheCheckedInListRemovesTheRow) {
    AddVisits({{"0001", "Ann", "2024-03-04 09:00:00"}, {"0002", "Bob", "2024-03-04 10:00:00"}});
    frmMain& main = OpenWindow();
    main.EnableCheckedInListMode();
    ClickRow(CheckedInView(), 0, Qt::LeftButton);
    Trigger("mnuCheckout");
    // A checked-out visit leaves the checked-in list, so only 0002 is left.
    EXPECT_EQ(CheckedIn()->rowCount(), 1);
    EXPECT_EQ(CheckedIn()->ItemText(0), QStringLiteral("0002"));
    EXPECT_FALSE(CheckedOutOf("0001").isEmpty());
}

// A check-out or delete that could not change the visit keeps its row, says what failed and
// writes the log line under the handler's name. The database held by another workstation costs
// the busy timeout once a case, so only two cases take it.
TEST_F(frmMainListsTest, FailedChangesKeepTheRowAndSayWhy) {
    // PhotoKept makes the photo folder unchangeable so the photo cannot be removed;
    // DeletedElsewhere deletes 0002 from the register after the list shows it; DatabaseHeld holds
    // a write lock on the database file.
    enum class Failure { PhotoKept, DeletedElsewhere, DatabaseHeld };
    const QString photo = folder.Path() + QStringLiteral("/Images/Visitors/0002.jpg");
    // Each expected message is the handler's heading, a CR LF, and then the cause.
    const QString deleteFailed = QStringLiteral("An error occured while trying to delete!\r\n");
    const QString checkOutFailed =
        QStringLiteral("An error occured while trying to check-out!\r\n");
    const QString held = QStringLiteral("database is locked");
    const QString gone = QStringLiteral("Record does not exist. It might have been deleted!");
    const QString denied = QStringLiteral("Permission denied: ") + photo;
    const struct {
        bool search;
        const char* entry;
        Failure failure;
        QString message;
        const char* source;
    } cases[] = {
        {false, "mnuDelete", Failure::PhotoKept, deleteFailed + denied, "mnuDelete_Click"},
        {true, "mnuSearchDelete", Failure::PhotoKept, deleteFailed + denied,
         "mnuSearchDelete_Click"},
        {false, "mnuCheckout", Failure::DeletedElsewhere, checkOutFailed + gone,
         "mnuCheckout_Click"},
        {true, "mnuSearchCheckout", Failure::DeletedElsewhere, checkOutFailed + gone,
         "mnuSearchCheckout_Click"},
        {false, "mnuCheckout", Failure::DatabaseHeld, checkOutFailed + held, "mnuCheckout_Click"},
        {false, "mnuDelete", Failure::DatabaseHeld, deleteFailed + held, "mnuDelete_Click"},
    };
    frmMain& main = OpenWindow();
    for (const auto& c : cases) {
        // The trace names the entry and the failure's number, since the same entry appears with
        // more than one failure.
        SCOPED_TRACE(c.entry + std::to_string(static_cast<int>(c.failure)));
        // Every case starts from the same two visits and a stored photo for 0002, so nothing left
        // by an earlier case decides this one.
        Execute(QStringLiteral("DELETE FROM [VisitorRegister]"));
        AddVisits({{"0001", "Ann", "2024-03-04 09:00:00"}, {"0002", "Bob", "2024-03-04 10:00:00"}});
        folder.WriteFile(QStringLiteral("Images/Visitors/0002.jpg"),
                         QByteArrayLiteral("BM stored still"));
        QTreeView* list = ShowListAndClickSecondRow(main, c.search);
        ASSERT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("0002"));

        // Held in optionals so the folder guard and the lock exist only in their own case.
        std::optional<UnchangeableFolder> photos;
        std::optional<DatabaseWriteLock> lock;
        if (c.failure == Failure::PhotoKept) {
            photos.emplace(QFileInfo(photo).absolutePath());
            // Where the file system still lets the folder change, the failure cannot be produced,
            // so the case is skipped rather than failed.
            if (!photos->IsUnchangeable()) {
                SkipCase(c.entry, "this file system lets the photo folder change");
                continue;
            }
        } else if (c.failure == Failure::DeletedElsewhere) {
            Execute(QStringLiteral("DELETE FROM [VisitorRegister] WHERE [PassNo] = '0002'"));
        } else {
            lock.emplace(folder.DatabaseFile());
        }
        // Log and recorded boxes are cleared so the check below sees only this entry's output.
        folder.ClearLog();
        MsgBox::ClearRecorded();
        Trigger(c.entry);
        // Released right after the trigger so the checks below can read the register and find the
        // photo.
        lock.reset();
        photos.reset();

        ExpectChangeFailureShown(c.message, c.source);
        EXPECT_EQ(list->model()->rowCount(), 2);
        EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("0002"));
        // When the visit was deleted elsewhere there is no row to read, so CheckedOut and the
        // photo are checked only for the other failures.
        if (c.failure != Failure::DeletedElsewhere) {
            EXPECT_EQ(CheckedOutOf("0002"), QString());
            EXPECT_TRUE(QFile::exists(photo));
        }
    }
}

// Without a selected row no entry does anything.
TEST_F(frmMainListsTest, EntriesNeedASelectedRow) {
    AddVisits({{"0001", "Ann", "2024-03-04 09:00:00"}});
    SearchAll();
    // Only the search list was filled and no row was clicked, so every entry, the checked-in
    // list's included, finds no selection: no box appears, no row goes, and the search page stays
    // shown.
    for (const char* entry : {"mnuSearchDelete", "mnuSearchCheckout", "mnuSearchEdit",
                              "mnuSearchPrint", "mnuDelete", "mnuCheckout", "mnuEdit"}) {
        Trigger(entry);
        EXPECT_TRUE(MsgBox::Recorded().empty()) << entry;
    }
    EXPECT_EQ(Results()->rowCount(), 1);
    EXPECT_TRUE(Shown(QStringLiteral("fraSearch")));
    EXPECT_EQ(CheckedOutOf("0001"), QString());
}

// After a check-out or delete no row is selected or current: Qt would make a neighbour both, and
// the next right-click would offer that visit to a receptionist who never chose it.
TEST_F(frmMainListsTest, RemovalLeavesNoRowChosen) {
    // rowsAfter: a delete removes 0002 from either list, and a check-out removes it from the
    // checked-in list, but the search list is searched again and keeps all three visits.
    const struct {
        bool search;
        const char* entry;
        int rowsAfter;
    } cases[] = {
        {false, "mnuCheckout", 2},
        {false, "mnuDelete", 2},
        {true, "mnuSearchCheckout", 3},
        {true, "mnuSearchDelete", 2},
    };
    frmMain& main = OpenWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Execute(QStringLiteral("DELETE FROM [VisitorRegister]"));
        AddVisits({{"0001", "Ann", "2024-03-04 09:00:00"},
                   {"0002", "Bob", "2024-03-04 10:00:00"},
                   {"0003", "Cy", "2024-03-04 11:00:00"}});
        QTreeView* list = ShowListAndClickSecondRow(main, c.search);
        ASSERT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("0002"));
        MsgBox::ClearRecorded();
        // Yes is queued so the change goes through.
        MsgBox::QueueAnswer(MsgBox::Result::Yes);
        Trigger(c.entry);
        ASSERT_EQ(MsgBox::Recorded().size(), 1U);
        ASSERT_EQ(list->model()->rowCount(), c.rowsAfter);

        EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
        EXPECT_FALSE(list->currentIndex().isValid());
        const QString hint = Panel(1);
        MsgBox::ClearRecorded();
        // A right click below the rows must open no menu, leave the hint as it was, show no box
        // and change nothing more.
        EXPECT_EQ(ClickRow(list, -1, Qt::RightButton), QString());
        EXPECT_EQ(Panel(1), hint);
        EXPECT_TRUE(MsgBox::Recorded().empty());
        EXPECT_EQ(list->model()->rowCount(), c.rowsAfter);
        // Only 0002 was acted on, so its neighbours 0001 and 0003 stay checked in.
        EXPECT_EQ(CheckedOutOf("0001"), QString());
        EXPECT_EQ(CheckedOutOf("0003"), QString());
    }
}

// A double-click on either list opens the visit for editing.
TEST_F(frmMainListsTest, DoubleClickEdits) {
    AddVisits({{"0001", "Ann", "2024-03-04 09:00:00"}});
    frmMain& main = OpenWindow();
    for (const bool search : {true, false}) {
        SCOPED_TRACE(search);
        QTreeView* list = search ? ResultsView() : CheckedInView();
        if (search) {
            main.EnableSearchMode();
            Search();
        } else {
            main.EnableCheckedInListMode();
        }
        const QPoint point = RowPoint(list, 0);
        // A single click first selects the row, then the double click at the same point opens it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
        // Edit mode shows the main frame, the Update button and this status text, with no message
        // box.
        EXPECT_TRUE(Shown(QStringLiteral("fraMain")));
        EXPECT_TRUE(Shown(QStringLiteral("btnUpdate")));
        EXPECT_EQ(Panel(1), QStringLiteral("Edit checked in visitor"));
        EXPECT_TRUE(MsgBox::Recorded().empty());
    }
}

// Text columns sort ignoring letter case for every letter; equal texts keep their order.
TEST_F(frmMainListsTest, TextSortIgnoresLetterCase) {
    // Every visit has the same check-in time so only the names decide, with case variants of each
    // name including an accented capital.
    AddVisits({{"0001", "bob", "2024-03-04 09:00:00"},
               {"0002", "ÉMILE", "2024-03-04 09:00:00"},
               {"0003", "ALICE", "2024-03-04 09:00:00"},
               {"0004", "émile", "2024-03-04 09:00:00"},
               {"0005", "alice", "2024-03-04 09:00:00"}});
    SearchAll();
    ClickHeader(ResultsView(), 1);
    // Ascending puts ALICE and alice (0003, 0005) first, then bob, then ÉMILE and émile (0002,
    // 0004), with each equal pair in the order it was added.
    EXPECT_EQ(ListedPassNumbers(),
              QStringList({QStringLiteral("0003"), QStringLiteral("0005"), QStringLiteral("0001"),
                           QStringLiteral("0002"), QStringLiteral("0004")}));
    ClickHeader(ResultsView(), 1);
    // Descending reverses the groups but not the order inside each, so 0002 still comes before
    // 0004 and 0003 before 0005.
    EXPECT_EQ(ListedPassNumbers(),
              QStringList({QStringLiteral("0002"), QStringLiteral("0004"), QStringLiteral("0001"),
                           QStringLiteral("0003"), QStringLiteral("0005")}));
}
