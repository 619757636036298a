#include "VisitPurge.h"

#include "DatabaseIndexes.h"
#include "basCommon.h"
#include "storage/DatabaseError.h"

#include <QElapsedTimer>
#include <QThread>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <vector>

namespace {

// A workstation that wants to check in waits at most one transaction, so one lasts well under
// two seconds. Within that it is made as long as it can be: each transaction reads afresh and
// rewrites every page it touches (another workstation's commit empties the page cache), and the
// value lists of companies and persons to meet have most of their pages touched by every
// transaction, however many transactions before touched the same page.
constexpr qint64 TargetTransactionMs = 1500;
// The pause after each transaction lets the workstations that waited for it check in: one
// check-in holds the lock for milliseconds, and a waiting one looks every two.
constexpr unsigned long PauseMs = 50;
// The visits one statement deletes: small enough that the clock ends a transaction close to its
// target.
constexpr int BatchVisits = 2000;
// The values of a list one transaction corrects: each is a row of the list, so even a list that
// lost every row comes back in transactions of a few milliseconds.
constexpr qint64 FixesPerTransaction = 5000;
// The pages one batch changes stay in memory until its commit: spilling them earlier would
// lock other workstations out of reading.
constexpr const char* CacheSize = "PRAGMA main.cache_size = -131072;";

QString Quoted(const QString& name) {
    QString quoted = name;
    quoted.replace(u']', QStringLiteral("]]"));
    return u'[' + quoted + u']';
}

[[noreturn]] void Fail(sqlite3* db) {
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
}

void Run(sqlite3* db, sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) {
        Fail(db);
    }
}

// The batch's copy of the visits: its row number, then the columns in the register's order.
// Columns without a type keep every value exactly as the copy holds it.
QString BatchTable(int columns) {
    QString table = QStringLiteral("CREATE TEMP TABLE [PurgeBatch] ([Row] INTEGER PRIMARY KEY");
    for (int c = 0; c < columns; ++c) {
        table += QStringLiteral(", [c%1]").arg(c);
    }
    return table + u')';
}

} // namespace

void VisitPurge::Finalize::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

VisitPurge::VisitPurge(SqlCipherConnection& connection, const QString& safetyCopy,
                       const QString& key)
    : m_connection(connection)
    , m_copy(safetyCopy, key, SqlCipherConnection::Mode::ReadOnly)
    , m_safetyCopy(safetyCopy)
    , m_key(key) {
    m_connection.ExecuteScript(QString::fromLatin1(CacheSize));
    const RecordSet columns =
        m_connection.Query(QStringLiteral("PRAGMA main.table_info([VisitorRegister])"), {});
    QStringList names;
    for (int row = 0; row < columns.RecordCount(); ++row) {
        names.append(columns.Value(row, 1).toString());
    }
    if (names.isEmpty()) {
        throw DatabaseError(QStringLiteral("no such table: VisitorRegister"));
    }
    m_columns = static_cast<int>(names.size());
    m_delete = BuildDeleteStatement(names);
    m_failed = m_delete;

    QStringList quoted;
    for (const QString& name : names) {
        quoted.append(Quoted(name));
    }
    // The copy's visits up to the date, oldest first: the check-in again for the batch's end.
    m_copyRows = Prepare(m_copy.Handle(),
                         QStringLiteral("SELECT rowid, [CheckedIn], ") + quoted.join(u',') +
                             QStringLiteral(" FROM [VisitorRegister] WHERE [CheckedIn] <= ? "
                                            "ORDER BY [CheckedIn], rowid"));
    m_connection.ExecuteScript(BatchTable(m_columns) + u';');
    QString insert = QStringLiteral("INSERT INTO temp.[PurgeBatch] VALUES (?");
    for (int c = 0; c < m_columns; ++c) {
        insert += QStringLiteral(", ?");
    }
    m_insert = Prepare(m_connection.Handle(), insert + u')');
    m_deleteBatch = Prepare(m_connection.Handle(), m_delete);
    m_clear = Prepare(m_connection.Handle(), QStringLiteral("DELETE FROM temp.[PurgeBatch]"));
}

VisitPurge::~VisitPurge() {
    m_clear.reset();
    m_deleteBatch.reset();
    m_insert.reset();
    m_copyRows.reset();
    try {
        m_connection.ExecuteScript(QStringLiteral("DROP TABLE IF EXISTS temp.[PurgeBatch];"));
    } catch (const DatabaseError&) {
        // Closing the connection drops it as well.
    }
}

VisitPurge::Statement VisitPurge::Prepare(sqlite3* db, const QString& sql) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        Fail(db);
    }
    return Statement(statement);
}

QString VisitPurge::BuildDeleteStatement(const QStringList& columns) {
    // ?1: the last second to purge.
    QString statement = QStringLiteral(
        "DELETE FROM main.[VisitorRegister] WHERE [CheckedIn] <= ?1 AND rowid IN (SELECT [Row] "
        "FROM temp.[PurgeBatch]) AND EXISTS (SELECT 1 FROM temp.[PurgeBatch] AS [copy] WHERE "
        "[copy].[Row] = main.[VisitorRegister].rowid");
    for (int c = 0; c < columns.size(); ++c) {
        statement += QStringLiteral(" AND [copy].[c%1] IS main.[VisitorRegister].").arg(c) +
                     Quoted(columns.at(c));
    }
    return statement + u')';
}

bool VisitPurge::LoadBatch() {
    if (m_copyDone) {
        // Stepping on would start the copy's visits over.
        return false;
    }
    sqlite3* db = m_connection.Handle();
    // Inside the purge's transaction this nests in it; outside it keeps the many inserts into
    // the table in memory to one transaction, which locks nothing in the register.
    m_connection.ExecuteScript(QStringLiteral("SAVEPOINT [load];"));
    try {
        Run(db, m_clear.get());
        int rows = 0;
        while (rows < BatchVisits) {
            const int rc = sqlite3_step(m_copyRows.get());
            if (rc == SQLITE_DONE) {
                m_copyDone = true;
                break;
            }
            if (rc != SQLITE_ROW) {
                Fail(m_copy.Handle());
            }
            // The values go over as the engine holds them, with their types.
            sqlite3_bind_value(m_insert.get(), 1, sqlite3_column_value(m_copyRows.get(), 0));
            for (int c = 0; c < m_columns; ++c) {
                sqlite3_bind_value(m_insert.get(), c + 2,
                                   sqlite3_column_value(m_copyRows.get(), c + 2));
            }
            Run(db, m_insert.get());
            m_batchEnd = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(m_copyRows.get(), 1)));
            ++rows;
        }
        m_connection.ExecuteScript(QStringLiteral("RELEASE [load];"));
        m_batchLoaded = rows > 0;
        return m_batchLoaded;
    } catch (const DatabaseError&) {
        sqlite3_exec(db, "ROLLBACK TO [load]; RELEASE [load];", nullptr, nullptr, nullptr);
        throw;
    }
}

void VisitPurge::DeleteBatch(const QString& lastSecond) {
    const QByteArray last = lastSecond.toUtf8();
    sqlite3_bind_text(m_deleteBatch.get(), 1, last.constData(), static_cast<int>(last.size()),
                      SQLITE_TRANSIENT);
    Run(m_connection.Handle(), m_deleteBatch.get());
    m_batchLoaded = false;
}

double VisitPurge::DeleteForAWhile(const QString& lastSecond, qint64 deletingMs, int maxBatches) {
    sqlite3* db = m_connection.Handle();
    m_connection.ExecuteScript(QStringLiteral("BEGIN IMMEDIATE;"));
    QElapsedTimer timer;
    timer.start();
    try {
        qint64 deleted = 0;
        QString end;
        int batches = 0;
        // The clock, not a batch size guessed beforehand, ends the deleting: a page cache gone
        // cold or a busy disk only makes the transaction delete fewer visits. A batch starts only
        // when one as long as the last still fits, so the transaction does not overrun.
        qint64 lastBatchMs = 0;
        do {
            const qint64 batchStart = timer.elapsed();
            end = m_batchEnd;
            DeleteBatch(lastSecond);
            deleted += sqlite3_changes(db);
            ++batches;
            lastBatchMs = timer.elapsed() - batchStart;
        } while ((maxBatches == 0 || batches < maxBatches) &&
                 timer.elapsed() + lastBatchMs <= deletingMs && LoadBatch());
        const qint64 deleting = std::max<qint64>(timer.elapsed(), 1);
        m_failed = QStringLiteral("COMMIT");
        const QString notDurable = m_connection.Commit();
        m_failed = m_delete;
        m_deleted += deleted;
        m_lastCheckedIn = end;
        if (!notDurable.isEmpty()) {
            // Deleted all the same; only a power cut may still bring the visits back.
            basCommon::WriteLog(notDurable, QStringLiteral("ExecuteNonQuery"),
                                QStringLiteral("COMMIT"));
        }
        return static_cast<double>(deleting) /
               static_cast<double>(std::max<qint64>(timer.elapsed(), deleting));
    } catch (const DatabaseError&) {
        if (sqlite3_get_autocommit(db) == 0) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
}

void VisitPurge::DeleteUpTo(const QString& lastSecond) {
    if (!m_listCheck.valid()) {
        // Beside the deletes: it reads the copy alone.
        m_listCheck = std::async(std::launch::async, &VisitPurge::CheckLists, m_safetyCopy, m_key);
    }
    const QByteArray last = lastSecond.toUtf8();
    sqlite3_reset(m_copyRows.get());
    sqlite3_bind_text(m_copyRows.get(), 1, last.constData(), static_cast<int>(last.size()),
                      SQLITE_TRANSIENT);
    m_batchLoaded = false;
    m_copyDone = false;
    // The share of a transaction spent deleting, the rest being its commit, which writes every
    // page changed. Each transaction takes the last one's; the first one deletes one batch,
    // since nothing tells yet how long a commit takes here (on a network file system it can take
    // longer than the deleting).
    double deletingShare = 0.1;
    try {
        for (bool first = true; m_batchLoaded || LoadBatch(); first = false) {
            if (!first) {
                QThread::msleep(PauseMs);
            }
            deletingShare = DeleteForAWhile(
                lastSecond,
                static_cast<qint64>(static_cast<double>(TargetTransactionMs) * deletingShare),
                first ? 1 : 0);
        }
    } catch (const DatabaseError&) {
        sqlite3_reset(m_copyRows.get());
        throw;
    }
    sqlite3_reset(m_copyRows.get());
}

void VisitPurge::InWriteTransaction(const std::function<void()>& steps) {
    sqlite3* db = m_connection.Handle();
    m_connection.ExecuteScript(QStringLiteral("BEGIN IMMEDIATE;"));
    try {
        steps();
        const QString notDurable = m_connection.Commit();
        if (!notDurable.isEmpty()) {
            // Stored all the same; the next purge counts again what a power cut undid.
            basCommon::WriteLog(notDurable, QStringLiteral("ExecuteNonQuery"),
                                QStringLiteral("COMMIT"));
        }
    } catch (const DatabaseError&) {
        if (sqlite3_get_autocommit(db) == 0) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
}

VisitPurge::ListCheck VisitPurge::CheckLists(const QString& safetyCopy, const QString& key) {
    SqlCipherConnection copy(safetyCopy, key, SqlCipherConnection::Mode::ReadOnly);
    ListCheck check;
    check.complete = DatabaseIndexes::CompleteLists(copy);
    if (check.complete.isEmpty()) {
        return check;
    }
    // One pass over the visits for every list, and the values of a list only where its totals
    // differ: that counting sorts every visit.
    const RecordSet differing =
        copy.Query(DatabaseIndexes::ListsDifferingQuery(check.complete), {});
    for (int i = 0; i < check.complete.size(); ++i) {
        if (differing.Field(i).toInt() != 0) {
            const QString& table = check.complete.at(i);
            check.differences.emplace_back(
                table, copy.Query(DatabaseIndexes::ListDifferencesQuery(table), {}));
        }
    }
    return check;
}

void VisitPurge::LoadListFixes(const QString& table, const RecordSet& differences) {
    sqlite3* db = m_connection.Handle();
    for (const QString& statement : DatabaseIndexes::ListFixesTable(table)) {
        m_connection.ExecuteScript(statement + u';');
    }
    const int columns = differences.FieldCount();
    QString insert = QStringLiteral("INSERT INTO temp.[") +
                     QString::fromLatin1(DatabaseIndexes::ListFixes) +
                     QStringLiteral("] VALUES (NULL");
    for (int c = 0; c < columns; ++c) {
        insert += QStringLiteral(", ?");
    }
    const Statement add = Prepare(db, insert + u')');
    // As LoadBatch: one transaction of the table in memory alone.
    m_connection.ExecuteScript(QStringLiteral("SAVEPOINT [fixes];"));
    try {
        for (int row = 0; row < differences.RecordCount(); ++row) {
            for (int c = 0; c < columns; ++c) {
                // Each value as the copy holds it, so it meets its row of the list.
                const std::string_view bytes = differences.Bytes(row, c);
                switch (differences.Type(row, c)) {
                case RecordSet::CellType::Null:
                    sqlite3_bind_null(add.get(), c + 1);
                    break;
                case RecordSet::CellType::Text:
                    sqlite3_bind_text(add.get(), c + 1, bytes.data(),
                                      static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
                    break;
                case RecordSet::CellType::Blob:
                    sqlite3_bind_blob(add.get(), c + 1, bytes.data(),
                                      static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
                    break;
                case RecordSet::CellType::Float:
                    sqlite3_bind_double(add.get(), c + 1, differences.Value(row, c).toDouble());
                    break;
                case RecordSet::CellType::Integer:
                    sqlite3_bind_int64(add.get(), c + 1, differences.Value(row, c).toLongLong());
                    break;
                }
            }
            Run(db, add.get());
        }
        m_connection.ExecuteScript(QStringLiteral("RELEASE [fixes];"));
    } catch (const DatabaseError&) {
        sqlite3_exec(db, "ROLLBACK TO [fixes]; RELEASE [fixes];", nullptr, nullptr, nullptr);
        throw;
    }
}

void VisitPurge::CorrectList(const QString& table, const RecordSet& differences) {
    LoadListFixes(table, differences);
    const qint64 fixes = differences.RecordCount();
    sqlite3* db = m_connection.Handle();
    std::vector<Statement> steps;
    for (const QString& step : DatabaseIndexes::ApplyListFixes(table)) {
        steps.push_back(Prepare(db, step));
    }
    // A difference stays what it was at the copy whatever the triggers counted since, so the
    // values can be corrected a few thousand at a time with check-ins between.
    for (qint64 first = 1; first <= fixes; first += FixesPerTransaction) {
        if (first > 1) {
            QThread::msleep(PauseMs);
        }
        InWriteTransaction([&] {
            for (const Statement& step : steps) {
                sqlite3_bind_int64(step.get(), 1, first);
                sqlite3_bind_int64(step.get(), 2, first + FixesPerTransaction - 1);
                Run(db, step.get());
            }
        });
    }
    steps.clear();
    m_connection.ExecuteScript(QStringLiteral("DROP TABLE temp.[") +
                               QString::fromLatin1(DatabaseIndexes::ListFixes) +
                               QStringLiteral("];"));
}

void VisitPurge::TidyValueLists() {
    const ListCheck check =
        m_listCheck.valid() ? m_listCheck.get() : CheckLists(m_safetyCopy, m_key);
    // Only lists the copy and the register both hold with their triggers: a list without them
    // follows no visit, and no reading takes it.
    const QStringList inRegister = DatabaseIndexes::CompleteLists(m_connection);
    QStringList tables;
    for (const QString& table : check.complete) {
        if (inRegister.contains(table)) {
            tables.append(table);
        }
    }
    for (const auto& [table, differences] : check.differences) {
        if (tables.contains(table)) {
            CorrectList(table, differences);
        }
    }
    if (tables.isEmpty()) {
        return;
    }
    InWriteTransaction([&] {
        for (const QString& table : tables) {
            m_connection.ExecuteScript(DatabaseIndexes::RemoveUnusedValues(table) + u';');
        }
    });
}
