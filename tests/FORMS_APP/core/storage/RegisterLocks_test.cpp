// The locks a connection holds on the register stay while the program opens and closes other
// connections to it beside that one: another workstation can neither write beside a reader nor
// beside a writer.
#include "../VisitorFixture.h"
#include "SqlcipherShell.h"

#include "core/storage/SqlCipherConnection.h"

namespace {

const QString Key = QString::fromLatin1(DBManager::DatabasePassword);

class RegisterLocks : public VisitorFixture {};

TEST_F(RegisterLocks, ATransactionKeepsItsLocksWhileAnotherConnectionOpensAndCloses) {
    struct Case {
        const char* what;
        QString hold;
        // What another process asks for at once; the lock held refuses it.
        QString other;
    };
    const Case cases[] = {
        {"a read transaction", QStringLiteral("BEGIN; SELECT count(*) FROM [VisitorRegister];"),
         QStringLiteral("BEGIN EXCLUSIVE;")},
        {"a write transaction",
         QStringLiteral("BEGIN IMMEDIATE; UPDATE [Settings] SET [CompanyName] = 'Held Ltd';"),
         QStringLiteral("BEGIN IMMEDIATE;")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SqlCipherConnection holder(Folder().DatabaseFile(), Key);
        holder.ExecuteScript(c.hold);
        // The program's own path: a connection of its own, keyed from the file's salt, closed.
        ASSERT_TRUE(DBManager().GetRecordSet(QStringLiteral("SELECT count(*) FROM [Settings]")));
        const QString refused = SqlcipherShell::Errors(Folder().DatabaseFile(), Key,
                                                       QStringLiteral(".timeout 0\n") + c.other +
                                                           QStringLiteral("\nROLLBACK;"));
        EXPECT_TRUE(refused.contains(QStringLiteral("database is locked")))
            << refused.toStdString();
        holder.ExecuteScript(QStringLiteral("ROLLBACK;"));
    }
}

} // namespace
