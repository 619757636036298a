/*
 * Rewrites a register made by this build into the schema an earlier build left, by dropping and
 * recreating triggers and tables through DBManager. Each public step gathers a list of statements
 * and hands it to Run, which applies the list and then sets user_version. BeforeTheSchemaVersion
 * and WithTheFirstSchemaVersion rebuild triggers from this build's own stored SQL rather than from
 * fixed text, so they read sqlite_master before dropping anything.
 */
#include "OlderRegister.h"

#include "core/DBManager.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

#include <gtest/gtest.h>

namespace {

// The four triggers that count out a replaced visit. BeforeTheLists and BeforeTheSchemaVersion
// both drop all four.
const char* const ReplacedVisitTriggers[] = {
    "VisitorRegister_NoteReplacedOnInsert", "VisitorRegister_NoteReplacedOnUpdate",
    "VisitorRegister_CountReplacedOnInsert", "VisitorRegister_CountReplacedOnUpdate"};
// The triggers that keep the value lists' counts. BeforeTheLists drops all three, while
// BeforeTheSchemaVersion only rebuilds the delete one.
const char* const CountingTriggers[] = {"VisitorRegister_CountValuesOnInsert",
                                        "VisitorRegister_CountValuesOnDelete",
                                        "VisitorRegister_CountValuesOnUpdate"};

// IF EXISTS lets a step run on a register where the trigger is already gone.
QString DropTrigger(const char* name) {
    return QStringLiteral("DROP TRIGGER IF EXISTS [") + QString::fromLatin1(name) + u']';
}

// A fresh DBManager opens the named register for each call. ASSERT in a void helper returns at the
// first failure, so user_version (0 unless given) is set only after the statements succeeded.
void Run(const QString& databaseName, const QStringList& statements, int version = 0) {
    DBManager database;
    database.SetDatabaseName(databaseName);
    ASSERT_TRUE(database.ExecuteInOneTransaction(statements)) << database.LastError().toStdString();
    ASSERT_TRUE(database.ExecuteNonQuery(QStringLiteral("PRAGMA user_version = %1").arg(version)))
        << database.LastError().toStdString();
}

// The trigger's text as the register holds it.
QString TriggerText(const QString& databaseName, const char* trigger) {
    DBManager database;
    database.SetDatabaseName(databaseName);
    const std::optional<RecordSet> text =
        database.GetRecordSet(QStringLiteral("SELECT [sql] FROM sqlite_master WHERE [name] = ?"),
                              {QString::fromLatin1(trigger)});
    // EXPECT, not ASSERT, because gtest's ASSERT cannot be used in a function that returns a
    // value. On a missing trigger this returns an empty string, and the caller's contains check
    // then fails.
    EXPECT_TRUE(text && !text->AtEnd()) << trigger << ": " << database.LastError().toStdString();
    return text && !text->AtEnd() ? text->Field(0).toString() : QString();
}

} // namespace

void OlderRegister::BeforeTheLists(const QString& databaseName, bool withItsIndexes) {
    QStringList statements;
    // Every trigger is dropped before the tables below, including the delete trigger whose text
    // names VisitorRegisterReplaced.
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
    // The indexes go on VisitorRegister itself, which this step keeps.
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
    // The delete trigger's current text is read before it is dropped, because the older trigger is
    // rebuilt from it.
    ASSERT_TRUE(onDelete && !onDelete->AtEnd()) << database.LastError().toStdString();
    // Only the delete counting trigger is rebuilt; the insert and update counting triggers stay as
    // this build made them.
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

// For each of four triggers, the stored text is read and must hold a missing-row step. The trigger
// is then dropped and recreated with every such step removed, and the register is marked version
// 1.
void OlderRegister::WithTheFirstSchemaVersion(const QString& databaseName) {
    // The steps that bring back a missing row (counted out of a visit or of a replaced one).
    static const QRegularExpression missingRows(
        QStringLiteral(R"( INSERT INTO \[[^\]]+\] SELECT (OLD\.|DISTINCT )[^;]*;)"));
    QStringList statements;
    for (const char* trigger :
         {"VisitorRegister_CountValuesOnDelete", "VisitorRegister_CountValuesOnUpdate",
          "VisitorRegister_CountReplacedOnInsert", "VisitorRegister_CountReplacedOnUpdate"}) {
        const QString text = TriggerText(databaseName, trigger);
        // If this build's trigger text stops matching, the test fails here instead of recreating
        // the trigger unchanged.
        ASSERT_TRUE(text.contains(missingRows)) << trigger;
        statements.append(DropTrigger(trigger));
        // QString(text) makes a copy because remove changes its string in place and text is const.
        statements.append(QString(text).remove(missingRows));
    }
    Run(databaseName, statements, 1);
}
