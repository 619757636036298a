// A change names its visit by the pass number and the check-in the desk showed. Once another desk
// deleted that visit and a new visitor took its number, the change finds no visit: the new visit's
// row and photo stay, and the answer is the one for a visit that is gone.
#include "VisitorFixture.h"

#include <functional>

namespace {

const QByteArray NewVisitorPhoto = QByteArrayLiteral("BM Cy's still");
const QString Missing = QString::fromLatin1(Visitor::MissingVisitMessage);
const QString PassNo = QStringLiteral("0007");
// When the visit this desk shows was checked in.
const QString Shown = QStringLiteral("2024-03-04 09:00:00");

class VisitorSameVisit : public VisitorFixture {
protected:
    void SetUp() override {
        VisitorFixture::SetUp();
        AddRow(QStringLiteral("0006"), QStringLiteral("Earlier"),
               QStringLiteral("2024-03-04 08:00:00"));
        AddRow(PassNo, QStringLiteral("Ann Lee"), QStringLiteral("2024-03-04 09:00:00"));
        WriteBytes(PhotoPath(PassNo), QByteArrayLiteral("BM Ann's still"));
    }

    // Another desk deletes the shown visit, the newest; a third checks Cy Newman in, with a
    // photo, and he gets its number.
    void OtherDesksReplaceVisit() {
        Visitor deleting;
        deleting.SetPassNo(PassNo);
        ASSERT_TRUE(deleting.DeleteVisitor(Shown)) << deleting.ErrorMessage().toStdString();
        WriteBytes(TempPath(QStringLiteral("cy.jpg")), NewVisitorPhoto);
        Visitor checkingIn = ValidVisitor(QStringLiteral("Cy Newman"));
        checkingIn.SetImageFile(QStringLiteral("cy.jpg"));
        ASSERT_TRUE(checkingIn.InsertVisitorRecord()) << checkingIn.ErrorMessage().toStdString();
        ASSERT_EQ(checkingIn.PassNo(), PassNo);
        m_newCheckIn = StoredCheckIn(PassNo);
        ASSERT_NE(m_newCheckIn, Shown);
    }

    void ExpectNewVisitUntouched() const {
        const std::optional<RecordSet> row = Row(PassNo);
        ASSERT_TRUE(row && row->RecordCount() == 1);
        EXPECT_EQ(row->Field(QStringLiteral("Name")).toString(), QStringLiteral("Cy Newman"));
        EXPECT_TRUE(row->Field(QStringLiteral("CheckedOut")).isNull());
        EXPECT_EQ(StoredCheckIn(PassNo), m_newCheckIn);
        EXPECT_EQ(ReadBytes(PhotoPath(PassNo)), NewVisitorPhoto);
        EXPECT_EQ(QDir(Folder().Path() + QStringLiteral("/Images/Visitors"))
                      .entryList({PassNo + u'*'}, QDir::Files | QDir::Hidden),
                  QStringList{PassNo + QStringLiteral(".jpg")});
    }

    QString m_newCheckIn;
};

TEST_F(VisitorSameVisit, ChangeOfAVisitWhoseNumberWasGivenAgainChangesNothing) {
    const QString missingLine = Missing + QStringLiteral("\r\n");
    const struct {
        const char* name;
        std::function<bool(Visitor&)> change;
        QString message;
    } cases[] = {
        {"update", [](Visitor& v) { return v.UpdateVisitorRecord(Shown); }, missingLine},
        {"update with a new still",
         [this](Visitor& v) {
             WriteBytes(TempPath(QStringLiteral("new.jpg")), QByteArrayLiteral("BM new"));
             v.SetImageFile(QStringLiteral("new.jpg"));
             return v.UpdateVisitorRecord(Shown);
         },
         missingLine},
        {"update clearing the photo",
         [](Visitor& v) {
             v.SetImageCleared(true);
             return v.UpdateVisitorRecord(Shown);
         },
         missingLine},
        {"check-out",
         [](Visitor& v) { return v.CheckOutVisitor(Shown) == Visitor::CheckOutResult::CheckedOut; },
         Missing},
        {"delete", [](Visitor& v) { return v.DeleteVisitor(Shown); }, Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Execute(QStringLiteral("DELETE FROM [VisitorRegister] WHERE [PassNo] = ?"), {PassNo});
        AddRow(PassNo, QStringLiteral("Ann Lee"), QStringLiteral("2024-03-04 09:00:00"));
        Visitor shown = ValidVisitor(QStringLiteral("Ann Lee-Smith"));
        shown.SetPassNo(PassNo);
        OtherDesksReplaceVisit();

        EXPECT_FALSE(c.change(shown));
        EXPECT_EQ(shown.ErrorMessage(), c.message);
        ExpectNewVisitUntouched();
    }
}

// A load for a desk reads the visit it showed, and no other under that number.
TEST_F(VisitorSameVisit, LoadFindsOnlyTheShownVisit) {
    Visitor before;
    before.SetPassNo(PassNo);
    EXPECT_EQ(before.ReadVisitor(Shown), Visitor::LoadResult::Loaded);
    EXPECT_EQ(before.VisitorName(), QStringLiteral("Ann Lee"));

    OtherDesksReplaceVisit();
    const struct {
        const char* name;
        QString checkIn;
        Visitor::LoadResult result;
        QString visitorName;
    } cases[] = {
        {"the shown visit, gone", Shown, Visitor::LoadResult::NoSuchVisit, QString()},
        {"no check-in", QString(), Visitor::LoadResult::NoSuchVisit, QString()},
        {"the new visit", m_newCheckIn, Visitor::LoadResult::Loaded, QStringLiteral("Cy Newman")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Visitor loaded;
        loaded.SetPassNo(PassNo);
        EXPECT_EQ(loaded.ReadVisitor(c.checkIn), c.result);
        EXPECT_EQ(loaded.VisitorName(), c.visitorName);
    }
    ExpectNewVisitUntouched();
}

} // namespace
