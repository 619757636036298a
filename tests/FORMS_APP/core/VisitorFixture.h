/*
 * Shared base for the visitor tests. SetUp checks that the program folder and a private temporary
 * folder were made, then points the application's temp folder at the latter so TempPath names
 * files inside it. The helpers write rows straight through DBManager and read them back, and write
 * or read photo bytes at the Images/Visitors path built from a pass number. Derived fixtures call
 * VisitorFixture::SetUp before adding their own rows, as the tests here do.
 */
#pragma once

#include "TempProgramFolder.h"
#include "core/AppEnvironment.h"
#include "core/DBManager.h"
#include "core/Visitor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

#include <optional>

// A program folder made by the installation data tool and a temporary folder of its own, with
// small helpers to arrange rows and photos directly.
class VisitorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.IsValid());
        ASSERT_TRUE(m_temp.isValid());
        // Reached only when both checks pass, because a failed ASSERT returns from SetUp before
        // the temp folder is changed.
        AppEnvironment::SetTempFolder(m_temp.path());
    }

    const TempProgramFolder& Folder() const { return m_folder; }

public:
    // A record that passes every rule.
    static Visitor ValidVisitor(const QString& name = QStringLiteral("Ann Lee")) {
        Visitor visitor;
        visitor.SetVisitorName(name);
        visitor.SetVisitorType(QStringLiteral("General"));
        visitor.SetPurpose(QStringLiteral("Official"));
        visitor.SetToMeet(QStringLiteral("Bob Smith"));
        return visitor;
    }

protected:
    QString TempPath(const QString& name) const { return m_temp.path() + u'/' + name; }
    QString PhotoPath(const QString& passNo) const {
        return m_folder.Path() + QStringLiteral("/Images/Visitors/") + passNo +
               QStringLiteral(".jpg");
    }

public:
    static void WriteBytes(const QString& path, const QByteArray& content) {
        // The parent folder is made first, so a photo can be written before Images/Visitors
        // exists; a failed open returns from this helper only, with the path in the message.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(content);
    }
    static QByteArray ReadBytes(const QString& path) {
        QFile file(path);
        // A missing or unreadable file reads as empty bytes, so comparing it with expected content
        // fails the check instead of stopping the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

protected:
    static void Execute(const QString& statement, const QVariantList& values = {}) {
        // The failure message carries the statement, which tells which arranged row did not go in.
        ASSERT_TRUE(DBManager().ExecuteNonQuery(statement, values)) << statement.toStdString();
    }

    // A row written directly, check-in time as given (or the default when empty).
    static void AddRow(const QString& passNo, const QString& name, const QString& checkedIn = {}) {
        // An empty check-in leaves the column out of the insert, so the table's default fills it.
        if (checkedIn.isEmpty()) {
            Execute(QStringLiteral("INSERT INTO [VisitorRegister]([PassNo],[Name]) VALUES(?, ?)"),
                    {passNo, name});
        } else {
            Execute(QStringLiteral("INSERT INTO [VisitorRegister]([PassNo],[Name],[CheckedIn]) "
                                   "VALUES(?, ?, ?)"),
                    {passNo, name, checkedIn});
        }
    }

    static QStringList Column(const std::optional<RecordSet>& rows, int column) {
        QStringList values;
        // A query that failed gives an empty list.
        if (rows) {
            for (int r = 0; r < rows->RecordCount(); ++r) {
                values.append(rows->Value(r, column).toString());
            }
        }
        // The values are sorted as text whatever order the query returned them in.
        values.sort();
        return values;
    }

    // Stored pass numbers, lowest first.
    static QStringList PassNumbers() {
        return Column(DBManager().GetRecordSet(QStringLiteral(
                          "SELECT [PassNo] FROM [VisitorRegister] ORDER BY CAST([PassNo] AS "
                          "INTEGER), [PassNo]")),
                      0);
    }

    static std::optional<RecordSet> Row(const QString& passNo) {
        return DBManager().GetRecordSet(
            QStringLiteral("SELECT * FROM [VisitorRegister] WHERE [PassNo] = ?"), {passNo});
    }

public:
    // The check-in a desk names a visit by, as the register holds it; "" when no row has the
    // number.
    static QString StoredCheckIn(const QString& passNo) {
        const std::optional<RecordSet> row = Row(passNo);
        // A failed query and a number with no row both give the empty string.
        if (!row || row->AtEnd()) {
            return {};
        }
        return row->Field(QStringLiteral("CheckedIn")).toString();
    }

private:
    TempProgramFolder m_folder;
    QTemporaryDir m_temp;
};
