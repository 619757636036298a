#include "SqlcipherShell.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace SqlcipherShell {

namespace {

// Starts the shell on the file and feeds it the key and the script; false when it cannot start.
bool RunShell(QProcess& shell, const QString& file, const QString& key, const QString& script) {
    shell.start(QStringLiteral("sqlcipher"), {file});
    // -1 waits with no timeout, so a shell that hangs holds the test as long as it runs.
    if (!shell.waitForStarted(-1)) {
        ADD_FAILURE() << "the sqlcipher shell cannot be started";
        return false;
    }
    // The key goes between single quotes as given, so any quote in it must already be doubled.
    shell.write((QStringLiteral("PRAGMA key = '") + key + QStringLiteral("';\n") + script + u'\n')
                    .toUtf8());
    // Closing the input lets the shell end after the script instead of waiting for more.
    shell.closeWriteChannel();
    EXPECT_TRUE(shell.waitForFinished(-1));
    return true;
}

} // namespace

QString Run(const QString& file, const QString& key, const QString& script) {
    QProcess shell;
    if (!RunShell(shell, file, key, script)) {
        return {};
    }
    const QString errors = QString::fromUtf8(shell.readAllStandardError());
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_EQ(shell.exitCode(), 0);
    return QString::fromUtf8(shell.readAllStandardOutput());
}

QString Errors(const QString& file, const QString& key, const QString& script) {
    QProcess shell;
    if (!RunShell(shell, file, key, script)) {
        return {};
    }
    return QString::fromUtf8(shell.readAllStandardError());
}

QStringList Lines(const QString& file, const QString& key, const QString& script) {
    // SkipEmptyParts drops blank lines and the empty piece after the final newline.
    return Run(file, key, script).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace SqlcipherShell
