#include "OlderRegister.h"

#include "core/DBManager.h"

#include <QStringList>

#include <optional>

#include <gtest/gtest.h>

namespace {

const char* const ReplacedVisitTriggers[] = {
    "VisitorRegister_NoteReplacedOnInsert", "VisitorRegister_NoteReplacedOnUpdate",
    "VisitorRegister_CountReplacedOnInsert", "VisitorRegister_CountReplacedOnUpdate"};
const char* const CountingTriggers[] = {"VisitorRegister_CountValuesOnInsert",
                                        "VisitorRegister_CountValuesOnDelete",
                                        "VisitorRegister_CountValuesOnUpdate"};

QString DropTrigger(const char* name) {
    return QStringLiteral("DROP TRIGGER IF EXISTS [") + QString::fromLatin1(name) + u']';
}

void Run(const QString& databaseName, const QStringList& statements) {
    DBManager database;
    database.SetDatabaseName(databaseName);
    ASSERT_TRUE(database.ExecuteInOneTransaction(statements)) << database.LastError().toStdString();
    ASSERT_TRUE(database.ExecuteNonQuery(QStringLiteral("PRAGMA user_version = 0")))
        << database.LastError().toStdString();
}

} // namespace

void OlderRegister::BeforeTheLists(const QString& databaseName, bool withItsIndexes) {
    QStringList statements;
    for (const char* trigger : CountingTriggers) {
        statements.append(DropTrigger(trigger));
    }
    for (const char* trigger : ReplacedVisitTriggers) {
        statements.append(DropTrigger(trigger));
    }
    for (const char* table : {"VisitorCompanies", "VisitorPersonsToMeet",
                              "VisitorToMeetDepartments", "VisitorRegisterReplaced"}) {
        statements.append(QStringLiteral("DROP TABLE IF EXISTS [") + QString::fromLatin1(table) +
                          u']');
    }
    if (withItsIndexes) {
        statements.append(QStringLiteral(
            "CREATE INDEX [IX_VisitorRegister_Company] ON [VisitorRegister] ([Company])"));
        statements.append(QStringLiteral("CREATE INDEX [IX_VisitorRegister_ToMeetDepartment] ON "
                                         "[VisitorRegister] ([ToMeet], [Department])"));
    }
    Run(databaseName, statements);
}

void OlderRegister::BeforeTheSchemaVersion(const QString& databaseName) {
    DBManager database;
    database.SetDatabaseName(databaseName);
    const std::optional<RecordSet> onDelete =
        database.GetRecordSet(QStringLiteral("SELECT [sql] FROM sqlite_master WHERE [name] = ?"),
                              {QStringLiteral("VisitorRegister_CountValuesOnDelete")});
    ASSERT_TRUE(onDelete && !onDelete->AtEnd()) << database.LastError().toStdString();
    QStringList statements{DropTrigger("VisitorRegister_CountValuesOnDelete")};
    for (const char* trigger : ReplacedVisitTriggers) {
        statements.append(DropTrigger(trigger));
    }
    statements.append(QStringLiteral("DROP TABLE IF EXISTS [VisitorRegisterReplaced]"));
    // The trigger as it was, without the line that forgets a replaced visit.
    statements.append(onDelete->Field(0).toString().replace(
        QStringLiteral(" DELETE FROM [VisitorRegisterReplaced] WHERE [Row] = OLD.rowid;"),
        QString()));
    Run(databaseName, statements);
}
