// Saving visits: pass numbers, photos moved in from the temporary folder, update, delete.
#include "VisitorFixture.h"

namespace {

// Two different byte strings, so reading a file back tells the newly captured photo apart from one
// that was already on disk. Only the difference between them matters.
const QByteArray PhotoBytes = QByteArrayLiteral("BM captured still");
const QByteArray OldPhotoBytes = QByteArrayLiteral("BM older still");

using VisitorInsert = VisitorFixture;

// The stored visit's number and check-in, which name it for what follows (the pass).
TEST_F(VisitorInsert, EmptyTableStartsAtOneAndReplacesTheCallersNumber) {
    // The caller's pass number "0042" is set on purpose. With an empty table the insert assigns
    // "0001", zero-padded to four digits, and discards the caller's number. The check-in the
    // visitor reports afterwards must match what is stored under that new number.
    Visitor visitor = ValidVisitor();
    visitor.SetPassNo(QStringLiteral("0042"));
    visitor.SetCheckedIn(QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
    ASSERT_TRUE(visitor.InsertVisitorRecord());
    EXPECT_EQ(visitor.PassNo(), QStringLiteral("0001"));
    EXPECT_EQ(PassNumbers(), QStringList{QStringLiteral("0001")});
    EXPECT_EQ(visitor.CheckedInText(), StoredCheckIn(QStringLiteral("0001")));
}

// Both an empty image name and "x" count as "no photo to move" here. For each one the insert
// succeeds, deletes a stale photo planted under the number it is about to assign, and leaves
// ImageFile as the caller set it.
TEST_F(VisitorInsert, WithoutPhotoRemovesAPhotoLeftUnderTheNewNumber) {
    for (const QString& imageFile : {QString(), QStringLiteral("x")}) {
        // The next number is read before the insert, so the stale photo lands at exactly the path
        // the insert will use. On the second pass this is the number after the first pass's row.
        const QString next = Visitor().GetNextPassNo();
        WriteBytes(PhotoPath(next), OldPhotoBytes);
        Visitor visitor = ValidVisitor();
        visitor.SetImageFile(imageFile);
        ASSERT_TRUE(visitor.InsertVisitorRecord()) << imageFile.toStdString();
        EXPECT_EQ(visitor.PassNo(), next);
        EXPECT_FALSE(QFile::exists(PhotoPath(next)));
        EXPECT_EQ(visitor.ImageFile(), imageFile);
    }
    // Each pass stores one row, so there are exactly two.
    EXPECT_EQ(PassNumbers().size(), 2);
}

TEST_F(VisitorInsert, MovesTheCapturedPhotoUnderThePassNumber) {
    // The stored "0041" makes the next number "0042", while the temp photo's name still carries
    // "0041". The destination therefore comes from the assigned pass number, not from digits in
    // the file name. ImageFile changes from a plain name to the full destination path.
    AddRow(QStringLiteral("0041"), QStringLiteral("Earlier Visitor"));
    WriteBytes(TempPath(QStringLiteral("Ann Lee_0041.jpg")), PhotoBytes);
    Visitor visitor = ValidVisitor();
    visitor.SetImageFile(QStringLiteral("Ann Lee_0041.jpg"));

    ASSERT_TRUE(visitor.InsertVisitorRecord());
    EXPECT_EQ(visitor.PassNo(), QStringLiteral("0042"));
    EXPECT_FALSE(QFile::exists(TempPath(QStringLiteral("Ann Lee_0041.jpg"))));
    EXPECT_EQ(ReadBytes(PhotoPath(QStringLiteral("0042"))), PhotoBytes);
    EXPECT_EQ(visitor.ImageFile(), PhotoPath(QStringLiteral("0042")));
}

TEST_F(VisitorInsert, FailedValidationTouchesNothing) {
    WriteBytes(TempPath(QStringLiteral("Al_0009.jpg")), PhotoBytes);
    // ValidVisitor given the name "Al" yields a visitor the insert rejects. The rejected insert
    // keeps the caller's pass number and image name, leaves the temp photo in place and stores no
    // row.
    Visitor visitor = ValidVisitor(QStringLiteral("Al"));
    visitor.SetPassNo(QStringLiteral("0009"));
    visitor.SetImageFile(QStringLiteral("Al_0009.jpg"));

    EXPECT_FALSE(visitor.InsertVisitorRecord());
    EXPECT_EQ(visitor.PassNo(), QStringLiteral("0009"));
    EXPECT_EQ(visitor.ImageFile(), QStringLiteral("Al_0009.jpg"));
    EXPECT_EQ(ReadBytes(TempPath(QStringLiteral("Al_0009.jpg"))), PhotoBytes);
    EXPECT_TRUE(PassNumbers().isEmpty());
}

// The photo move fails in two ways here: the named file is absent from the temp folder, or the
// destination Images/Visitors folder has been removed. In both cases the insert returns false, no
// row remains, an existing temp photo is left in place, and a log line carrying the method name
// between tabs is written.
TEST_F(VisitorInsert, FailedPhotoMoveLeavesNoRow) {
    struct Case {
        const char* name;
        bool writeTempPhoto;
        bool removePhotoFolder;
    };
    const Case cases[] = {{"photo missing from temporary folder", false, false},
                          {"photo folder missing", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.writeTempPhoto) {
            WriteBytes(TempPath(QStringLiteral("Ann_0001.jpg")), PhotoBytes);
        }
        if (c.removePhotoFolder) {
            ASSERT_TRUE(
                QDir(Folder().Path() + QStringLiteral("/Images/Visitors")).removeRecursively());
        }
        // The log is cleared before each attempt, so the contains check cannot be satisfied by the
        // previous case's line.
        Folder().ClearLog();
        Visitor visitor = ValidVisitor();
        visitor.SetImageFile(QStringLiteral("Ann_0001.jpg"));

        EXPECT_FALSE(visitor.InsertVisitorRecord());
        EXPECT_TRUE(PassNumbers().isEmpty());
        // The temp photo should exist exactly when one was written. In the second case the failed
        // move must not have consumed it.
        EXPECT_EQ(QFile::exists(TempPath(QStringLiteral("Ann_0001.jpg"))), c.writeTempPhoto);
        EXPECT_TRUE(Folder().LogText().contains(QStringLiteral("\tInsertVisitorRecord\t")))
            << Folder().LogText().toStdString();
    }
    // The number is still free for the next visitor.
    ASSERT_TRUE(QDir().mkpath(Folder().Path() + QStringLiteral("/Images/Visitors")));
    // After both failures the folder is recreated, and a valid insert still gets "0001". This
    // shows the failed inserts left no row that would advance the numbering.
    Visitor next = ValidVisitor();
    ASSERT_TRUE(next.InsertVisitorRecord());
    EXPECT_EQ(next.PassNo(), QStringLiteral("0001"));
}

TEST_F(VisitorInsert, DatabaseFailureGivesTheTwoLineMessage) {
    // Removing the database file makes the insert fail at the database step. Its message is two
    // lines joined by CRLF and is compared exactly.
    ASSERT_TRUE(QFile::remove(Folder().DatabaseFile()));
    Visitor visitor = ValidVisitor();
    EXPECT_FALSE(visitor.InsertVisitorRecord());
    EXPECT_EQ(visitor.ErrorMessage(),
              QStringLiteral("An error occured while inserting a new record.\r\n"
                             "Restarting the application may solve the issue."));
}

TEST_F(VisitorInsert, ApostrophesAreStoredAsTyped) {
    // Apostrophes in the name and company must survive the insert and come back unchanged through
    // LoadVisitor by pass number, the name search with % wildcards, and FillSimpleSearch with
    // apostrophes inside both patterns.
    Visitor visitor = ValidVisitor(QStringLiteral("Pat O'Neil"));
    visitor.SetCompany(QStringLiteral("O'Neil's"));
    ASSERT_TRUE(visitor.InsertVisitorRecord());

    // LoadVisitor looks the visit up by its pass number, so a fresh visitor needs only SetPassNo
    // before it.
    Visitor loaded;
    loaded.SetPassNo(visitor.PassNo());
    ASSERT_TRUE(loaded.LoadVisitor());
    EXPECT_EQ(loaded.VisitorName(), QStringLiteral("Pat O'Neil"));
    EXPECT_EQ(loaded.Company(), QStringLiteral("O'Neil's"));

    Visitor search;
    search.SetVisitorName(QStringLiteral("%Neil%"));
    // Column 0 of the visitor list holds pass numbers, and only the one inserted visit matches
    // "%Neil%". In FillSimpleSearch's result, column 1 is the company.
    EXPECT_EQ(Column(search.GetVisitorList(), 0), QStringList{visitor.PassNo()});
    const std::optional<RecordSet> picked =
        Visitor().FillSimpleSearch(QStringLiteral("Name"), QStringLiteral("Company"),
                                   QStringLiteral("%O'Neil%"), QStringLiteral("%O'Neil's%"));
    ASSERT_TRUE(picked);
    EXPECT_EQ(Column(picked, 1), QStringList{QStringLiteral("O'Neil's")});
}

TEST_F(VisitorInsert, PhotoGoesToTheSharedFolderWhenOneIsSet) {
    // Setting DISP moves the base folder, and the data folder follows it. The database is
    // therefore copied into the shared folder's Data so the insert finds it there, and the photo
    // goes to the shared Images/Visitors. For example, pass "0001" ends up at
    // shared/Images/Visitors/0001.jpg, and nothing is written to the program folder's photo path.
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    ASSERT_TRUE(QDir().mkpath(shared.path() + QStringLiteral("/Data")));
    ASSERT_TRUE(QDir().mkpath(shared.path() + QStringLiteral("/Images/Visitors")));
    ASSERT_TRUE(QFile::copy(Folder().DatabaseFile(),
                            shared.path() + QStringLiteral("/Data/quorvane.sys.qvd")));
    Folder().SetEncipheredConfigValue(QStringLiteral("DISP"), shared.path());
    WriteBytes(TempPath(QStringLiteral("Ann_0001.jpg")), PhotoBytes);

    Visitor visitor = ValidVisitor();
    visitor.SetImageFile(QStringLiteral("Ann_0001.jpg"));
    ASSERT_TRUE(visitor.InsertVisitorRecord());
    const QString expected = shared.path() + QStringLiteral("/Images/Visitors/0001.jpg");
    EXPECT_EQ(visitor.ImageFile(), expected);
    EXPECT_EQ(ReadBytes(expected), PhotoBytes);
    EXPECT_FALSE(QFile::exists(PhotoPath(QStringLiteral("0001"))));
}

using VisitorPassNo = VisitorFixture;

// The next number is one more than the numerically largest stored number, not the largest as text.
// "0041" beats "0007", and "123456" beats "99999" although it sorts lower as text. Padding is at
// least four digits, and "9999" plus one gives "10000" with nothing cut off.
TEST_F(VisitorPassNo, FollowsTheNumericallyHighest) {
    struct Case {
        QStringList stored;
        const char* next;
    };
    const Case cases[] = {
        {{}, "0001"},
        {{QStringLiteral("0041")}, "0042"},
        {{QStringLiteral("0005"), QStringLiteral("0041"), QStringLiteral("0007")}, "0042"},
        {{QStringLiteral("9999")}, "10000"},
        {{QStringLiteral("9999"), QStringLiteral("10000")}, "10001"},
        {{QStringLiteral("9998"), QStringLiteral("123456"), QStringLiteral("99999")}, "123457"},
    };
    for (const Case& c : cases) {
        // The table is emptied between cases, so each case's rows alone decide the result.
        Execute(QStringLiteral("DELETE FROM [VisitorRegister]"));
        for (const QString& passNo : c.stored) {
            AddRow(passNo, QStringLiteral("Someone"));
        }
        EXPECT_EQ(Visitor().GetNextPassNo().toStdString(), c.next)
            << c.stored.join(u',').toStdString();
    }
}

TEST_F(VisitorPassNo, InsertsPastFourDigitsWithoutRepeatingANumber) {
    // Inserting past "9999" keeps counting, giving "10000" and then "10001". That makes three
    // distinct rows.
    AddRow(QStringLiteral("9999"), QStringLiteral("Someone"));
    for (const char* expected : {"10000", "10001"}) {
        Visitor visitor = ValidVisitor();
        ASSERT_TRUE(visitor.InsertVisitorRecord());
        EXPECT_EQ(visitor.PassNo().toStdString(), expected);
    }
    EXPECT_EQ(PassNumbers().size(), 3);
}

TEST_F(VisitorPassNo, StoredTextThatIsNoNumberIsLoggedAndGivesNothing) {
    // A stored number that is not a number makes GetNextPassNo return an empty string and log a
    // line under its own name. The insert, which needs that number, then fails and adds no row.
    AddRow(QStringLiteral("A-17"), QStringLiteral("Someone"));
    EXPECT_EQ(Visitor().GetNextPassNo(), QString());
    EXPECT_TRUE(Folder().LogText().contains(QStringLiteral("\tGetNextPassNo\t")));

    Visitor visitor = ValidVisitor();
    EXPECT_FALSE(visitor.InsertVisitorRecord());
    EXPECT_EQ(PassNumbers(), QStringList{QStringLiteral("A-17")});
}

TEST_F(VisitorPassNo, LargestStoredNumberHasNoSuccessor) {
    // This is the largest signed 64-bit value, so adding one would overflow. GetNextPassNo instead
    // returns empty and logs, and the insert fails, leaving the single row as it was.
    AddRow(QStringLiteral("9223372036854775807"), QStringLiteral("Someone"));
    EXPECT_EQ(Visitor().GetNextPassNo(), QString());
    EXPECT_TRUE(Folder().LogText().contains(QStringLiteral("\tGetNextPassNo\t")));

    Visitor visitor = ValidVisitor();
    EXPECT_FALSE(visitor.InsertVisitorRecord());
    EXPECT_EQ(PassNumbers(), QStringList{QStringLiteral("9223372036854775807")});
}

// Each test in this fixture starts from one stored valid visit with company "Acme" and an older
// photo under its pass number. This lets updates and deletes be checked against both the row and
// the photo.
class StoredVisitor : public VisitorFixture {
protected:
    void SetUp() override {
        VisitorFixture::SetUp();
        Visitor visitor = ValidVisitor();
        visitor.SetCompany(QStringLiteral("Acme"));
        ASSERT_TRUE(visitor.InsertVisitorRecord());
        m_passNo = visitor.PassNo();
        // The photo is written directly, so OldPhotoBytes read back later means the stored photo
        // was left alone.
        WriteBytes(PhotoPath(m_passNo), OldPhotoBytes);
    }

    // Edited returns a visitor for the stored pass number, with a changed name and a company
    // containing an apostrophe, ready for UpdateVisitorRecord.
    Visitor Edited() const {
        Visitor visitor = ValidVisitor(QStringLiteral("Ann Lee-Smith"));
        visitor.SetPassNo(m_passNo);
        visitor.SetCompany(QStringLiteral("O'Neil"));
        return visitor;
    }

    // This reads the Name column of the stored row, to tell whether an update reached it. The
    // fixture's visit was stored as "Ann Lee".
    QString StoredName() const { return Row(m_passNo)->Field(QStringLiteral("Name")).toString(); }

    QString m_passNo;
};

TEST_F(StoredVisitor, UpdateChangesTheRowAndReplacesThePhoto) {
    // UpdateVisitorRecord is given the check-in the caller last saw, here the current stored one,
    // so the update goes ahead. It changes the name and company, keeps CheckedIn, replaces the
    // photo with the temp one, removes the temp file and sets ImageFile to the full path.
    const QString checkedIn = Row(m_passNo)->Field(QStringLiteral("CheckedIn")).toString();
    WriteBytes(TempPath(QStringLiteral("new.jpg")), PhotoBytes);
    Visitor visitor = Edited();
    visitor.SetImageFile(QStringLiteral("new.jpg"));

    ASSERT_TRUE(visitor.UpdateVisitorRecord(StoredCheckIn(m_passNo)));
    EXPECT_EQ(StoredName(), QStringLiteral("Ann Lee-Smith"));
    EXPECT_EQ(Row(m_passNo)->Field(QStringLiteral("Company")).toString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(Row(m_passNo)->Field(QStringLiteral("CheckedIn")).toString(), checkedIn);
    EXPECT_EQ(ReadBytes(PhotoPath(m_passNo)), PhotoBytes);
    EXPECT_FALSE(QFile::exists(TempPath(QStringLiteral("new.jpg"))));
    EXPECT_EQ(visitor.ImageFile(), PhotoPath(m_passNo));
    EXPECT_TRUE(visitor.ErrorMessage().isEmpty());
}

TEST_F(StoredVisitor, UpdateWithoutNewPhotoKeepsTheStoredOne) {
    // With no image name set, the update leaves the stored photo untouched.
    Visitor visitor = Edited();
    ASSERT_TRUE(visitor.UpdateVisitorRecord(StoredCheckIn(m_passNo)));
    EXPECT_EQ(ReadBytes(PhotoPath(m_passNo)), OldPhotoBytes);
}

// The row is not changed, so the photo is not either; the captured one stays for the next try.
TEST_F(StoredVisitor, UpdateWithPhotoAndBrokenRuleChangesNothing) {
    // Emptying the purpose breaks a rule. The message is that rule's single line followed by CRLF,
    // and both the stored and the temp photo remain as they were.
    WriteBytes(TempPath(QStringLiteral("new.jpg")), PhotoBytes);
    Visitor visitor = Edited();
    visitor.SetPurpose({});
    visitor.SetImageFile(QStringLiteral("new.jpg"));

    EXPECT_FALSE(visitor.UpdateVisitorRecord(StoredCheckIn(m_passNo)));
    EXPECT_EQ(visitor.ErrorMessage(), QStringLiteral("Purpose cannot be empty\r\n"));
    EXPECT_EQ(ReadBytes(PhotoPath(m_passNo)), OldPhotoBytes);
    EXPECT_EQ(ReadBytes(TempPath(QStringLiteral("new.jpg"))), PhotoBytes);
    EXPECT_EQ(StoredName(), QStringLiteral("Ann Lee"));
}

TEST_F(StoredVisitor, UpdateWithMissingPhotoIsLoggedAndChangesNothing) {
    // Naming a temp photo that does not exist fails the update and logs a line under its name. The
    // row keeps its original name.
    Visitor visitor = Edited();
    visitor.SetImageFile(QStringLiteral("gone.jpg"));
    EXPECT_FALSE(visitor.UpdateVisitorRecord(StoredCheckIn(m_passNo)));
    EXPECT_EQ(StoredName(), QStringLiteral("Ann Lee"));
    EXPECT_TRUE(Folder().LogText().contains(QStringLiteral("\tUpdateVisitorRecord\t")));
}

// Another workstation deleted the visit while it was open for editing: the update says so and
// stores no photo for a visit that is gone.
TEST_F(StoredVisitor, UpdateOfADeletedVisitFailsAndStoresNothing) {
    // The check-in is captured before the row goes, as the edit screen would have shown it. The
    // row and the photo are then both removed as the other workstation's delete would remove them.
    const QString shown = StoredCheckIn(m_passNo);
    ASSERT_TRUE(DBManager().ExecuteNonQuery(
        QStringLiteral("DELETE FROM [VisitorRegister] WHERE [PassNo] = ?"), {m_passNo}));
    ASSERT_TRUE(QFile::remove(PhotoPath(m_passNo)));
    WriteBytes(TempPath(QStringLiteral("new.jpg")), PhotoBytes);
    Visitor visitor = Edited();
    visitor.SetImageFile(QStringLiteral("new.jpg"));

    EXPECT_FALSE(visitor.UpdateVisitorRecord(shown));
    EXPECT_EQ(visitor.ErrorMessage(),
              QStringLiteral("Record does not exist. It might have been deleted!\r\n"));
    EXPECT_FALSE(QFile::exists(PhotoPath(m_passNo)));
    // Row may give an empty optional or an empty record set, and either one counts as no row.
    EXPECT_FALSE(Row(m_passNo).has_value() && Row(m_passNo)->RecordCount() > 0);
}

TEST_F(StoredVisitor, UpdateDatabaseFailureGivesTheTwoLineMessage) {
    // The check-in is read before the database file is removed. The update's database failure then
    // gives its own two-line message.
    const QString shown = StoredCheckIn(m_passNo);
    ASSERT_TRUE(QFile::remove(Folder().DatabaseFile()));
    Visitor visitor = Edited();
    EXPECT_FALSE(visitor.UpdateVisitorRecord(shown));
    EXPECT_EQ(visitor.ErrorMessage(),
              QStringLiteral("An error occured while updating the record.\r\n"
                             "Restarting the application may solve the issue."));
}

TEST_F(StoredVisitor, DeleteRemovesPhotoAndRow) {
    // DeleteVisitor is given the shown check-in and removes both the row and the photo.
    Visitor visitor;
    visitor.SetPassNo(m_passNo);
    EXPECT_TRUE(visitor.DeleteVisitor(StoredCheckIn(m_passNo)));
    EXPECT_TRUE(PassNumbers().isEmpty());
    EXPECT_FALSE(QFile::exists(PhotoPath(m_passNo)));
}

TEST_F(StoredVisitor, DeleteImageOnlyRemovesThePhoto) {
    // DeleteVisitorImage removes only the photo, and the row stays.
    Visitor visitor;
    visitor.SetPassNo(m_passNo);
    visitor.DeleteVisitorImage();
    EXPECT_FALSE(QFile::exists(PhotoPath(m_passNo)));
    EXPECT_EQ(PassNumbers(), QStringList{m_passNo});
    // The second call finds no photo. It returns nothing to check, so the test only requires that
    // it completes.
    visitor.DeleteVisitorImage(); // nothing there: no error
}

// ImageFile and PassNo name files; neither may reach outside its folder.
using VisitorFileNames = VisitorFixture;

// Each name with a folder part is refused by both insert and update: relative, absolute, a
// subfolder, a bare "..", or parts separated by a backslash. The message quotes the name, no row
// is added, no photo is written under "0005", and the files at those paths are kept.
TEST_F(VisitorFileNames, PhotoNameWithPathPartsReadsAndDeletesNothingOutside) {
    // Beside the temporary folder, where "../outside.jpg" would lead.
    const QString outside = QDir::cleanPath(TempPath(QStringLiteral("../outside.jpg")));
    const QString names[] = {QStringLiteral("../outside.jpg"), outside,
                             QStringLiteral("sub/photo.jpg"), QStringLiteral(".."),
                             QStringLiteral("..\\outside.jpg")};
    // Real files sit where the names would lead, so a move that followed the path would show up as
    // a missing or changed file.
    WriteBytes(TempPath(QStringLiteral("sub/photo.jpg")), PhotoBytes);
    WriteBytes(outside, PhotoBytes);
    AddRow(QStringLiteral("0005"), QStringLiteral("Stored"));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // The user is told why, not left with an empty message.
        const QString refused = QStringLiteral("The photo cannot be saved: its file name \"") +
                                name + QStringLiteral("\" must be a plain name without a folder.");
        Visitor inserted = ValidVisitor();
        inserted.SetImageFile(name);
        EXPECT_FALSE(inserted.InsertVisitorRecord());
        EXPECT_EQ(inserted.ErrorMessage(), refused);
        EXPECT_EQ(PassNumbers(), QStringList{QStringLiteral("0005")});

        Visitor updated = ValidVisitor();
        updated.SetPassNo(QStringLiteral("0005"));
        updated.SetImageFile(name);
        EXPECT_FALSE(updated.UpdateVisitorRecord(StoredCheckIn(QStringLiteral("0005"))));
        EXPECT_EQ(updated.ErrorMessage(), refused);
        EXPECT_FALSE(QFile::exists(PhotoPath(QStringLiteral("0005"))));

        EXPECT_EQ(ReadBytes(outside), PhotoBytes);
        EXPECT_TRUE(QFile::exists(TempPath(QStringLiteral("sub/photo.jpg"))));
    }
    // This file lies beside the temporary folder, not in it, so the test removes it itself.
    QFile::remove(outside);
}

TEST_F(VisitorFileNames, PassNumberWithPathPartsDeletesNothingOutside) {
    // PhotoPath builds Images/Visitors/<number>.jpg, so the stored number "../secret" would point
    // at Images/secret.jpg. The delete must refuse it, keep that file, log under DeleteVisitor and
    // keep the row.
    const QString outside = Folder().Path() + QStringLiteral("/Images/secret.jpg");
    WriteBytes(outside, PhotoBytes);
    AddRow(QStringLiteral("../secret"), QStringLiteral("Odd"));

    Visitor visitor;
    visitor.SetPassNo(QStringLiteral("../secret"));
    EXPECT_FALSE(visitor.DeleteVisitor(StoredCheckIn(QStringLiteral("../secret"))));
    EXPECT_EQ(ReadBytes(outside), PhotoBytes);
    // The photo step failed, so the row stays.
    EXPECT_EQ(PassNumbers(), QStringList{QStringLiteral("../secret")});
    EXPECT_TRUE(Folder().LogText().contains(QStringLiteral("\tDeleteVisitor\t")));
}

} // namespace
