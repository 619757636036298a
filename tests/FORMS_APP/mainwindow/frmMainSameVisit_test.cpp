// A desk acts on the visit it showed. Desk B deletes the newest visit, 0002, and desk C checks a
// new visitor in, who gets 0002 again: whatever desk A then does from its page or a list filled
// before, the new visitor's row and photo stay as desk C stored them, and desk A is told that its
// visit is gone.
#include "StatementHook.h"
#include "frmMainDetailsFixture.h"

#include "ctlPellora.h"

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QTreeView>

namespace {

const QString Missing = QString::fromLatin1(Visitor::MissingVisitMessage);
const QString CheckOutFailed = QStringLiteral("An error occured while trying to check-out!\r\n");
const QString DeleteFailed = QStringLiteral("An error occured while trying to delete!\r\n");
const QString PassNo = QStringLiteral("0002");
const QByteArray ShownVisitPhoto = QByteArrayLiteral("BM Ben's still");
const QByteArray NewVisitorPhoto = QByteArrayLiteral("BM Cy's still");

class frmMainSameVisitTest : public frmMainDetailsTest {
protected:
    void SetUp() override {
        frmMainDetailsTest::SetUp();
        ASSERT_TRUE(temp.isValid());
        AppEnvironment::SetTempFolder(temp.path());
    }

    void TearDown() override {
        frmMainDetailsTest::TearDown();
        AppEnvironment::SetTempFolder(QString());
    }

    // Visits 0001 and 0002, the newest, with its photo; nothing else.
    void StoreTwoVisits() const {
        Execute(QStringLiteral("DELETE FROM [VisitorRegister]"));
        for (const QString& name : QDir(PhotosFolder()).entryList({QStringLiteral("0*")})) {
            QFile::remove(PhotosFolder() + name);
        }
        StoreVisit(QStringLiteral("0001"), QStringLiteral("Ann Lee"),
                   QStringLiteral("2024-03-03 09:00:00"));
        StoreVisit(PassNo, QStringLiteral("Ben Ode"), QStringLiteral("2024-03-03 10:00:00"));
        WriteFile(PhotosFolder() + PassNo + QStringLiteral(".jpg"), ShownVisitPhoto);
    }

    // Desk B deletes 0002; desk C checks Cy Newman in, with a photo, under the freed number.
    void OtherDesksReplaceVisit() {
        Visitor deskB;
        deskB.SetPassNo(PassNo);
        ASSERT_TRUE(deskB.DeleteVisitor(QStringLiteral("2024-03-03 10:00:00")))
            << deskB.ErrorMessage().toStdString();
        WriteFile(temp.filePath(QStringLiteral("cy.jpg")), NewVisitorPhoto);
        Visitor deskC;
        deskC.SetVisitorName(QStringLiteral("Cy Newman"));
        deskC.SetCompany(QStringLiteral("Initech"));
        deskC.SetVisitorType(QStringLiteral("General"));
        deskC.SetPurpose(QStringLiteral("Official"));
        deskC.SetToMeet(QStringLiteral("Bob Smith"));
        deskC.SetImageFile(QStringLiteral("cy.jpg"));
        ASSERT_TRUE(deskC.InsertVisitorRecord()) << deskC.ErrorMessage().toStdString();
        ASSERT_EQ(deskC.PassNo(), PassNo);
        newVisitorCheckIn = Stored(PassNo).CheckedIn();
        MsgBox::ClearRecorded();
    }

    // Cy Newman's row and photo as desk C stored them, still checked in.
    void ExpectNewVisitorUntouched() const {
        const Visitor now = Stored(PassNo);
        EXPECT_EQ(now.VisitorName(), QStringLiteral("Cy Newman"));
        EXPECT_EQ(now.Company(), QStringLiteral("Initech"));
        EXPECT_EQ(now.CheckedIn(), newVisitorCheckIn);
        EXPECT_FALSE(now.IsVisitorCheckedOut());
        EXPECT_EQ(ReadFile(PhotosFolder() + PassNo + QStringLiteral(".jpg")), NewVisitorPhoto);
        EXPECT_EQ(QDir(PhotosFolder()).entryList({PassNo + u'*'}, QDir::Files | QDir::Hidden),
                  QStringList{PassNo + QStringLiteral(".jpg")});
    }

    QString PhotosFolder() const { return folder.Path() + QStringLiteral("/Images/Visitors/"); }

    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    }

    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir temp;
    QDateTime newVisitorCheckIn;
};

// Desk A opened Ben Ode's visit from the checked-in list and edited it; its Update changes no row
// and no photo, whatever it did to the photo, and the page keeps the edit.
TEST_F(frmMainSameVisitTest, UpdateFromTheDetailsPageLeavesTheNewVisitorAlone) {
    enum class PhotoEdit { Kept, Replaced, Cleared };
    const struct {
        PhotoEdit edit;
        const char* name;
    } cases[] = {{PhotoEdit::Kept, "photo kept"},
                 {PhotoEdit::Replaced, "new still"},
                 {PhotoEdit::Cleared, "photo cleared"}};
    frmMain& main = OpenWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreTwoVisits();
        main.EnableCheckedInListMode();
        Select("lstCheckedInList", PassNo);
        Child<QAction>(QStringLiteral("mnuEdit"))->trigger();
        ASSERT_EQ(Edit("txtName")->text(), QStringLiteral("Ben Ode"));
        Edit("txtName")->setText(QStringLiteral("Ben Ode-Smith"));
        Combo("ddCompany")->setEditText(QStringLiteral("Globex"));
        if (c.edit == PhotoEdit::Cleared) {
            Click("imgCamClearSnap");
        } else if (c.edit == PhotoEdit::Replaced) {
            WriteFile(temp.filePath(QStringLiteral("still.bmp")),
                      QByteArrayLiteral("BM desk A's still"));
            Child<ctlPellora>(QStringLiteral("ctlWebcam"))
                ->SetSaveImageFileName(QStringLiteral("still.bmp"));
        }
        OtherDesksReplaceVisit();

        Click("btnUpdate");
        EXPECT_EQ(Messages(), QStringList{Missing + QStringLiteral("\r\n")});
        ExpectNewVisitorUntouched();
        EXPECT_TRUE(Shown(QStringLiteral("fraMain")));
        EXPECT_EQ(Edit("txtName")->text(), QStringLiteral("Ben Ode-Smith"));
        Click("btnCancel");
    }
}

// Every entry of the two lists' menus on the row of 0002, listed before desks B and C acted:
// changes fail as for a visit that is gone and leave the row listed; print and edit fail as a
// load of a missing visit does, with no pass and an empty page.
TEST_F(frmMainSameVisitTest, ListEntriesActOnTheListedVisitOnly) {
    const QString confirmCheckOut =
        QStringLiteral("Are you sure to check-out the selected Visitor!");
    const QString confirmDelete = QStringLiteral("Are you sure to delete the selected entry!");
    const struct {
        const char* list;
        const char* entry;
        QStringList boxes;
    } cases[] = {
        {"lstCheckedInList", "mnuCheckout", {confirmCheckOut, CheckOutFailed + Missing}},
        {"lstCheckedInList", "mnuDelete", {confirmDelete, DeleteFailed + Missing}},
        {"lstCheckedInList", "mnuPrintPass", {Missing}},
        {"lstCheckedInList", "mnuEdit", {Missing}},
        {"lstSearchResults", "mnuSearchCheckout", {CheckOutFailed + Missing}},
        {"lstSearchResults", "mnuSearchDelete", {confirmDelete, DeleteFailed + Missing}},
        {"lstSearchResults", "mnuSearchPrint", {Missing}},
        {"lstSearchResults", "mnuSearchEdit", {Missing}},
    };
    frmMain& main = OpenWindow();
    ClosePassWindows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        StoreTwoVisits();
        const bool search = QString::fromLatin1(c.list) == u"lstSearchResults";
        if (search) {
            main.EnableSearchMode();
            Click("btnSearch");
        } else {
            main.EnableCheckedInListMode();
        }
        ASSERT_EQ(Listed(c.list), (QStringList{QStringLiteral("0001"), PassNo}));
        Select(c.list, PassNo);
        OtherDesksReplaceVisit();

        // Unanswered, a question takes Yes, as the receptionist would answer it.
        Child<QAction>(QString::fromLatin1(c.entry))->trigger();
        EXPECT_EQ(Messages(), c.boxes);
        ExpectNewVisitorUntouched();
        EXPECT_EQ(passWindowsShown, 0);
        EXPECT_TRUE(Shown(QString::fromLatin1(search ? "fraSearch" : "fraCheckedInList")));
        EXPECT_EQ(Edit("txtName")->text(), QString());
        EXPECT_EQ(Listed(c.list), (QStringList{QStringLiteral("0001"), PassNo}));
        MsgBox::ClearRecorded();
    }
}

// Between this desk's check-in and its pass, desk B deletes the visit and desk C stores another
// under its number: the pass is never the other visitor's; the page says the visit is gone.
TEST_F(frmMainSameVisitTest, ThePassAfterACheckInIsOfTheVisitCheckedInOnly) {
    const QString taken = QStringLiteral("0003");
    OpenWindow();
    ClosePassWindows();
    StoreTwoVisits();
    TypeValidVisitor();
    {
        const StatementHook otherDesks(StatementHook::When::Finished, {QStringLiteral("COMMIT")},
                                       [&] {
                                           Execute(QStringLiteral("DELETE FROM [VisitorRegister] "
                                                                  "WHERE [PassNo] = '0003'"));
                                           StoreVisit(taken, QStringLiteral("Cy Newman"),
                                                      QStringLiteral("2024-03-03 11:00:00"));
                                       });
        Click("btnCheckIn");
        ASSERT_TRUE(StatementHook::Fired());
    }
    EXPECT_EQ(passWindowsShown, 0);
    EXPECT_EQ(Messages(), QStringList{Missing});
    const Visitor now = Stored(taken);
    EXPECT_EQ(now.VisitorName(), QStringLiteral("Cy Newman"));
    EXPECT_FALSE(now.IsVisitorCheckedOut());
    // Nothing else went wrong: the page is ready for the next visitor.
    EXPECT_EQ(Edit("txtName")->text(), QString());
}

} // namespace
