/*
 * Tests how Login reads and checks the stored password, each in a fresh TempProgramFolder.
 * Settings().SaveSettings stores the password and hint, and Login::Initialize reads them once;
 * later saves are not seen by an existing Login. Authenticate compares the typed text exactly,
 * GetPasswordHint wraps the stored hint in a fixed message, and an unreadable database makes
 * Initialize throw CoreError.
 */
#include "QtPrinters.h"
#include "TempProgramFolder.h"

#include "core/Login.h"
#include "core/Settings.h"
#include "core/storage/CoreError.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class LoginTest : public ::testing::Test {
protected:
    TempProgramFolder folder;

    // A folder that could not be set up would make every later check meaningless, so the test
    // stops at once.
    void SetUp() override { ASSERT_TRUE(folder.IsValid()); }

    static void Store(const QString& password, const QString& hint) {
        ASSERT_TRUE(Settings().SaveSettings(QStringLiteral("Co"), password, hint, QString(),
                                            QString(), QStringLiteral("quorvane.sys.qvd")));
    }
};

// Nothing was stored, so only the empty string gets in; a single space is refused, so the typed
// text is not trimmed.
TEST_F(LoginTest, EmptyStoredPassword) {
    Login login;
    login.Initialize();
    EXPECT_TRUE(login.Authenticate(QString()));
    EXPECT_FALSE(login.Authenticate(QStringLiteral(" ")));
    EXPECT_FALSE(login.Authenticate(QStringLiteral("secret")));
    EXPECT_EQ(login.GetPasswordHint(), QStringLiteral("No Password hint has been set!"));
}

TEST_F(LoginTest, PasswordIsComparedExactly) {
    Store(QStringLiteral("secret"), QStringLiteral("the usual"));
    Login login;
    login.Initialize();
    struct Case {
        const char* typed;
        bool accepted;
    };
    // Letter case, a trailing space, an empty entry and a prefix are all refused: only the exact
    // stored text is accepted.
    for (const Case& c : {Case{"secret", true}, Case{"SECRET", false}, Case{"Secret", false},
                          Case{"secret ", false}, Case{"", false}, Case{"secre", false}}) {
        EXPECT_EQ(login.Authenticate(QString::fromLatin1(c.typed)), c.accepted) << c.typed;
    }
    EXPECT_EQ(login.GetPasswordHint(), QStringLiteral("Your password hint:\r\n\r\nthe usual"));
}

TEST_F(LoginTest, ReadsThePasswordOnceInInitialize) {
    Login before;
    // Before Initialize, the hint is empty and the empty password is accepted.
    EXPECT_EQ(before.GetPasswordHint(), QString());
    EXPECT_TRUE(before.Authenticate(QString()));

    Store(QStringLiteral("first"), QString());
    Login login;
    login.Initialize();
    // Saved after Initialize, so this Login still checks against "first" and has no hint.
    Store(QStringLiteral("second"), QStringLiteral("h"));
    EXPECT_TRUE(login.Authenticate(QStringLiteral("first")));
    EXPECT_FALSE(login.Authenticate(QStringLiteral("second")));
    EXPECT_EQ(login.GetPasswordHint(), QStringLiteral("No Password hint has been set!"));
}

// An unreadable password is no empty one: Initialize raises instead of letting "" in.
TEST_F(LoginTest, UnreadableDatabaseRaisesInsteadOfGivingAnEmptyPassword) {
    struct Case {
        const char* what;
        bool removeFile;
    };
    for (const Case& c : {Case{"database removed", true}, Case{"database overwritten", false}}) {
        SCOPED_TRACE(c.what);
        // Each case uses its own program folder, whose database file it then removes or
        // overwrites.
        TempProgramFolder program;
        ASSERT_TRUE(program.IsValid());
        Store(QStringLiteral("secret"), QStringLiteral("hint"));
        if (c.removeFile) {
            ASSERT_TRUE(QFile::remove(program.DatabaseFile()));
        } else {
            program.WriteFile(QStringLiteral("Data/quorvane.sys.qvd"), "no database");
        }
        Login login;
        // Both a missing file and a file that is not a database make Initialize throw rather than
        // leave an empty password in place.
        EXPECT_THROW(login.Initialize(), CoreError);
    }
}

} // namespace
