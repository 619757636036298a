#pragma once

#include <QString>
#include <QStringList>

class SqlCipherConnection;

// The indexes the program's queries need on a register of a million visits, in one place: the
// installation data tool creates them with the tables, and start-up adds those an older register
// lacks. Plain columns and expressions only, with no collation of our own, so the sqlcipher shell
// can still read and write the file.
namespace DatabaseIndexes {

// One "CREATE INDEX IF NOT EXISTS" statement an index.
QStringList Statements();

// Value lists. Where most visitors bring a value of their own (hundreds of thousands of
// companies, tens of thousands of persons to meet), an index in value order over every visit
// has most of its pages rewritten by every short transaction of a purge. These tables hold each
// value once, with the number of visits that carry it, kept by triggers on the register for
// every writer (the sqlcipher shell too); a value whose count fell to 0 is no longer in the
// register. The purge removes such rows, and corrects a list that a write outside the triggers
// left wrong.
//
// The tables and triggers, for a new register ("IF NOT EXISTS").
QStringList ValueListStatements();
// The list of a column's distinct values: [<table>] with the column and [Visits]; "" when the
// column has none.
QString ValueList(const QString& column);
// The list of the distinct pairs of two columns, as ValueList; "" when the pair has none.
QString PairList(const QString& column1, const QString& column2);
// True when the named database (the configured one when empty) holds every value list.
bool HasValueLists(const QString& databaseName = QString());

// Where a reading finds the distinct values of a column, or the distinct pairs of two columns:
// the value list when the register holds it with the triggers that keep it counted, else an
// index that holds them, which the reading names; neither when the register has none, since
// reading without an index behind it would read every visit. Chosen by what the register holds,
// not by its version, so a desk whose start could not migrate the register reads on.
struct Source {
    QString list;
    QString index;
};
// For the named database (the configured one when empty). Raises CoreError when its schema could
// not be read. A process remembers the lists and indexes it has seen that no version drops, so a
// reading costs no look-up of its own once the register has them.
Source ValuesSource(const QString& column, const QString& databaseName = QString());
Source PairsSource(const QString& column1, const QString& column2,
                   const QString& databaseName = QString());

// The purge's check of the lists against the visits. The triggers move a list's count and the
// visits' count together, so what a write outside them left wrong (a REPLACE through the row
// number in the shell fires none) stays the same difference until it is corrected.
//
// The value lists that the database on the connection holds with their triggers.
QStringList CompleteLists(SqlCipherConnection& connection);
// One row with a column for each of those lists: 1 where its total of visits, or its
// value_hash_total (see storage/ValueHashTotal) of values and counts, differs from what counting
// the visits gives. The connection must have that function.
QString ListsDifferingQuery(const QStringList& tables);
// The list's values whose count differs from the visits': the key columns, then the count less
// the visits' count.
QString ListDifferencesQuery(const QString& table);
// The table in memory for those rows, numbered from 1 in [Row], and its index.
constexpr const char* ListFixes = "ValueListFixes";
QStringList ListFixesTable(const QString& table);
// Corrects the list by the rows ?1 to ?2 of that table.
QStringList ApplyListFixes(const QString& table);
// Removes the list's rows at or below 0, which no reader takes: values no visit carries any more,
// and below 0 the rows a write outside the triggers took away after the purge's copy, which the
// next purge counts again either way.
QString RemoveUnusedValues(const QString& table);
// The version of the schema this program makes and reads, kept in the register's
// user_version; a register of the version before the lists had triggers for replaced visits has
// 0, one whose count-out lost the values whose row was missing 1. Every desk on one register runs
// one version.
constexpr int SchemaVersion = 2;

enum class Migration {
    Current,    // the register was at this version already (another desk may have just done it)
    Migrated,   // brought to this version now
    Newer,      // made by a newer version: this program must not touch it; nothing changed
    Failed,     // could not be done now (logged); nothing changed, the next start tries again
    Unreadable, // the version could not be read (logged)
};

// Brings a register of an earlier version (the configured one when empty) to this one in one
// write transaction: adds the missing indexes and value lists, a value list filled from the
// visits with its triggers, and drops the indexes an older version made that no query needs
// any more; on a register of this version it adds only what is missing. The schema and version
// are read again under the write lock, so of two desks that start together one does the work.
// The changed pages stay in memory until the commit, so other desks read on meanwhile, and a
// reader that holds on past the busy timeout makes it fail.
Migration Migrate(const QString& databaseName = QString());

// Migrate for the tools: true when the register is at this version afterwards.
bool AddMissing(const QString& databaseName = QString());

// The version rules for a register a desk is to work on, the configured one at start-up or one
// chosen in the settings window: Migrate, and in *problem what stops the desk from using it
// (made by a newer version, or its version could not be read), "" otherwise. What a failed
// migration means is the caller's choice.
Migration CheckAndMigrate(const QString& databaseName, QString* problem);

} // namespace DatabaseIndexes
