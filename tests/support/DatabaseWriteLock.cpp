/*
 * Holds a database file's write lock while the object lives: its own connection begins an
 * immediate transaction on construction, and the destructor rolls it back, writing nothing.
 */
#include "DatabaseWriteLock.h"

#include "core/DBManager.h"
#include "core/storage/SqlCipherConnection.h"

DatabaseWriteLock::DatabaseWriteLock(const QString& databaseFile)
    : m_connection(std::make_unique<SqlCipherConnection>(
          databaseFile, QString::fromLatin1(DBManager::DatabasePassword))) {
    m_connection->ExecuteScript(QStringLiteral("BEGIN IMMEDIATE;"));
}

DatabaseWriteLock::~DatabaseWriteLock() {
    try {
        m_connection->ExecuteScript(QStringLiteral("ROLLBACK;"));
    } catch (...) {
        // Closing the connection ends the transaction as well.
    }
}
