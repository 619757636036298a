/*
 * Program-wide helpers: a day's log that swallows every failure, a file copy that replaces its
 * destination whole and then syncs the folder, checks on typed dates and email addresses, the
 * support mail link, and the folder that holds the data. Every date check goes through
 * MatchesDatePattern, which needs the ASCII shape, a real date from year 100 on, and the same text
 * printed back. CopyFile leans on SyncFolderOf after its commit. GetDataFolder builds on
 * GetBaseFolder, so each call reads the configured shared path again.
 */
#include "basCommon.h"

#include "AppEnvironment.h"
#include "Settings.h"
#include "storage/CoreError.h"
#include "storage/FolderSync.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstring>

namespace basCommon {

namespace {

// The platform's dates start at year 100.
constexpr int FirstYear = 100;

// Day, month and a four-digit year, ASCII digits only: the date parser also takes a sign and
// other scripts' digits, which would reach the statements as a negative or foreign year.
bool HasDateShape(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^[0-9]{1,2}-[0-9]{1,2}-[0-9]{4}$"));
    return shape.match(text).hasMatch();
}

bool MatchesDatePattern(const QString& text, const QString& pattern) {
    // An empty text passes, so a search bound left blank is not an error.
    if (text.isEmpty()) {
        return true;
    }
    if (!HasDateShape(text)) {
        return false;
    }
    const QDate date = QDate::fromString(text, pattern);
    // The round trip rejects a form other than the pattern's: "1-2-2024" under "dd-MM-yyyy" prints
    // back as "01-02-2024", so it fails even if the parser took it; "31-02-2024" fails as no valid
    // date.
    return date.isValid() && date.year() >= FirstYear && date.toString(pattern) == text;
}

bool IsEmailCharacter(QChar c) {
    static const QString allowed = QStringLiteral("_-.");
    // Letters are tested by explicit ASCII ranges, so accented or other scripts' letters are
    // refused.
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool digit = c >= u'0' && c <= u'9';
    return letter || digit || allowed.contains(c);
}

bool IsEmailPartValid(const QString& part) {
    if (part.isEmpty()) {
        return false;
    }
    // Checked as typed: lower-casing first would turn signs such as KELVIN SIGN into ASCII
    // letters.
    for (const QChar c : part) {
        if (!IsEmailCharacter(c)) {
            return false;
        }
    }
    return !part.startsWith(u'.') && !part.endsWith(u'.');
}

QString WithoutTrailingSeparators(QString folder) {
    // A size of 1 is kept, so a lone "/" stays a root rather than becoming empty; "C:/share//"
    // becomes "C:/share".
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\'))) {
        folder.chop(1);
    }
    return folder;
}

} // namespace

void WriteLog(const QString& message, const QString& source, const QString& detail) {
    try {
        const QDateTime now = AppEnvironment::Now();
        // Time, source, message and optional detail are separated by tabs, one line per call.
        QString line = now.toString(QStringLiteral("HH:mm:ss")) + u'\t' + source + u'\t' + message;
        if (!detail.isEmpty()) {
            line += u'\t' + detail;
        }
        line += QStringLiteral("\r\n");
        // The Logs folder is not created: without it the line is lost, as intended.
        QFile file(AppEnvironment::ProgramFolder() + QStringLiteral("/Logs/") +
                   now.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
        // When the file cannot be opened, the line is dropped without a word.
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            file.write(line.toUtf8());
            file.close();
        }
    } catch (...) {
        // Logging must never disturb the caller.
    }
}

QString GetTempFolder() {
    return AppEnvironment::TempFolder();
}

bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

void CopyFile(const QString& source, const QString& destination) {
    QFile input(source);
    // FileExists refuses folders, so a folder given as the source raises "File not found".
    if (!FileExists(source) || !input.open(QIODevice::ReadOnly)) {
        throw CoreError(QStringLiteral("File not found: ") + source);
    }
    const QString folder = QFileInfo(destination).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        throw CoreError(QStringLiteral("Path not found: ") + folder);
    }
    // Written beside the destination and renamed at the end, so a failed copy leaves an existing
    // destination as it was.
    QSaveFile output(destination);
    if (!output.open(QIODevice::WriteOnly)) {
        throw CoreError(QStringLiteral("Permission denied: ") + destination + QStringLiteral(" (") +
                        output.errorString() + u')');
    }
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(1 << 20);
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError) {
            throw CoreError(QStringLiteral("Cannot read ") + source + QStringLiteral(": ") +
                            input.errorString());
        }
        // A short write raises before commit, and the uncommitted QSaveFile discards its temporary
        // file, leaving the destination untouched.
        if (output.write(chunk) != chunk.size()) {
            throw CoreError(QStringLiteral("Cannot write ") + destination + QStringLiteral(": ") +
                            output.errorString());
        }
    }
    // Taken before the commit, because afterwards the destination always exists; it decides
    // whether a failed sync removes the new file.
    const bool existed = QFileInfo::exists(destination);
    if (!output.commit()) {
        throw CoreError(QStringLiteral("Cannot write ") + destination + QStringLiteral(": ") +
                        output.errorString());
    }
    try {
        SyncFolderOf(destination);
    } catch (const CoreError& error) {
        // A file that is new is removed so nothing stays that may vanish at a power cut; a
        // replaced one cannot be undone, as its old bytes are gone.
        if (!existed) {
            // Nothing the caller could rely on is left behind.
            QFile::remove(destination);
            throw CoreError(QStringLiteral("Cannot write ") + destination + QStringLiteral(": ") +
                            error.Description());
        }
        throw CoreError(QStringLiteral("The file was replaced, but may not survive a power cut: ") +
                        destination + QStringLiteral(": ") + error.Description());
    }
}

void SyncFolderOf(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    // A nonzero result is read as a system error number and worded by strerror.
    if (const int error = FolderSync::Sync(folder); error != 0) {
        throw CoreError(QStringLiteral("The folder ") + folder +
                        QStringLiteral(" could not be synced: ") +
                        QString::fromLocal8Bit(std::strerror(error)));
    }
}

bool IsValidDateDDMMYYYY(const QString& text) {
    return MatchesDatePattern(text, QStringLiteral("dd-MM-yyyy"));
}

bool IsValidDateDMYYYY(const QString& text) {
    return MatchesDatePattern(text, QStringLiteral("d-M-yyyy"));
}

bool IsValidDate(const QString& text) {
    // Both forms are tried: "05-06-2024" passes the long form, "5-6-2024" the short one, while
    // "05-6-2024" prints back as neither and fails both.
    const bool short_form = IsValidDateDMYYYY(text);
    const bool long_form = IsValidDateDDMMYYYY(text);
    return short_form || long_form;
}

bool IsValidEmail(const QString& address) {
    const QStringList parts = address.split(u'@');
    if (parts.size() != 2) {
        return false;
    }
    for (const QString& part : parts) {
        if (!IsEmailPartValid(part)) {
            return false;
        }
    }
    const QString& domain = parts.at(1);
    const qsizetype lastDot = domain.lastIndexOf(u'.');
    if (lastDot < 0) {
        return false;
    }
    // The last label must hold two or three characters: "example.com" gives 11 - 7 - 1 = 3 and
    // passes, "example.info" gives 4 and fails.
    const qsizetype lastLabel = domain.size() - lastDot - 1;
    if (lastLabel < 2 || lastLabel > 3) {
        return false;
    }
    return !address.contains(QStringLiteral(".."));
}

QString GetSupportMailLink() {
    Settings settings;
    // The subject and body are joined into the link as they are; each "%0D%0A" is a
    // percent-encoded CR LF that starts a new line in the mail body.
    return QStringLiteral("mailto:") + settings.GetSupportEmail() +
           QStringLiteral("?subject=Help on Quorvane Lite") +
           QStringLiteral("&body=%0D%0AQuorvane Lite") + QStringLiteral("  ") +
           QString::fromLatin1(VersionComments) + QStringLiteral("%0D%0A") +
           QStringLiteral("%0D%0A<Enter your query here>") +
           QStringLiteral("%0D%0A%0D%0AContact Information") +
           QStringLiteral("%0D%0A%0D%0AContact Name: <Your Name>") +
           QStringLiteral("%0D%0A%0D%0AEmail ID: <Your Email ID>") +
           QStringLiteral("%0D%0A%0D%0AContact No.: <Your Contact No.>") +
           QStringLiteral("%0D%0A") + QStringLiteral("%0D%0ARegards");
}

QString GetBaseFolder() {
    const QString shared = WithoutTrailingSeparators(Settings().ReadDistributedPath());
    // A shared path that is empty once its separators are trimmed falls back to the program
    // folder.
    return shared.isEmpty() ? AppEnvironment::ProgramFolder() : shared;
}

QString GetDataFolder() {
    return GetBaseFolder() + QStringLiteral("/Data/");
}

QString FindFileIgnoringCase(const QString& folder, const QString& name) {
    const QDir directory(folder);
    if (QFileInfo(directory.filePath(name)).isFile()) {
        return directory.filePath(name);
    }
    // Names come sorted, so when several differ only in case, the first in name order wins; hidden
    // files are searched as well.
    const QStringList files = directory.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files) {
        if (file.compare(name, Qt::CaseInsensitive) == 0) {
            return directory.filePath(file);
        }
    }
    // With no match the plain path is returned, so a caller can create the file under the name it
    // asked for.
    return directory.filePath(name);
}

} // namespace basCommon
