/*
 * Lays out the data of a fresh installation under a program folder. It creates the folders, an
 * encrypted database, an XML configuration with enciphered values, a key-token file, and resource
 * files copied from Qt resources. WriteAll clears m_report and calls the steps in that order, and
 * each step appends a line saying what it did or kept. A failing step throws InstallDataError,
 * which stops the steps after it, and files already written stay. The database and configuration
 * are kept when they exist, while tokens and resources are written afresh on each run.
 */
#include "InstallDataWriter.h"

#include "ConfigCipher.h"
#include "DatabaseSchema.h"
#include "InstallDataError.h"

#include "core/DBManager.h"
#include "core/storage/SqlCipherConnection.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <exception>

namespace {

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failure leaves
// any old file as it was. A short write also counts as a failure.
void WriteFile(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        throw InstallDataError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") +
                               file.errorString());
    }
}

// Reverses by UTF-16 unit; for example, "abc" gives "cba".
QString Reversed(const QString& text) {
    QString result;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        result.append(text.at(i));
    }
    return result;
}

// A piece that looks like a real one, so the file does not tell which tokens count.
QString DecoyPiece() {
    // A random UUID in upper case without braces and with '=' appended: 36 characters plus one.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'=';
}

QDomElement Token(QDomDocument& document, int id, const QString& btype, const QString& text) {
    QDomElement token = document.createElement(QStringLiteral("token"));
    token.setAttribute(QStringLiteral("id"), id);
    token.setAttribute(QStringLiteral("btype"), btype);
    token.appendChild(document.createTextNode(text));
    return token;
}

// The configuration values of a fresh installation; DATABASE stays plain, DISP empty.
struct ConfigEntry {
    const char* key;
    const char* value;
};

// Written in table order under LC after DATABASE and DISP, each value passed through
// ConfigCipher::Encipher.
constexpr ConfigEntry EncipheredEntries[] = {
    {"ABE", "ScrollText|ABE_1"},
    {"ARE", "AdRotate|ARE_1"},
    {"SIT", "https://www.quorvane.example/products/lite"},
    {"AWL", "https://www.quorvane.example/awards"},
    {"QVS", "https://quorvane.example"},
    {"PFT", "Please return this pass on leaving."},
    {"SLN", "https://support.quorvane.example"},
    {"EML", "support@quorvane.example"},
};

} // namespace

InstallDataWriter::InstallDataWriter(QString programFolder)
    : m_folder(QDir(programFolder).absolutePath()) {}

QString InstallDataWriter::PathOf(const QString& relative) const {
    // relative may itself hold '/', as in Images/Visitors.
    return m_folder + u'/' + relative;
}

void InstallDataWriter::WriteAll() {
    m_report.clear();
    // Folders come first because the later steps write into system, Data, Images and Help.
    MakeFolders();
    WriteDatabase();
    // The configuration and tokens both need ConfigCipher, so both are skipped together. The
    // database and resources are still written.
    if (ConfigCipher::IsAvailable()) {
        WriteConfiguration();
        WriteTokens();
    } else {
        m_report.append(QStringLiteral("skipped the configuration and tokens: built without the "
                                       "crypto component"));
    }
    WriteResources();
}

void InstallDataWriter::MakeFolders() {
    const QStringList folders = {
        QStringLiteral("system"),      QStringLiteral("Data"), QStringLiteral("Images/Visitors"),
        QStringLiteral("Images/Logo"), QStringLiteral("Help"), QStringLiteral("Logs")};
    for (const QString& folder : folders) {
        if (!QDir().mkpath(PathOf(folder))) {
            throw InstallDataError(QStringLiteral("Cannot create the folder ") + PathOf(folder));
        }
    }
}

void InstallDataWriter::WriteDatabase() {
    const QString target =
        PathOf(QStringLiteral("Data/") + QString::fromLatin1(DBManager::DefaultDatabaseName));
    // An existing database is never replaced, so running the tool again keeps its records.
    if (QFileInfo::exists(target)) {
        m_report.append(QStringLiteral("kept the existing database ") + target);
        return;
    }
    // Built under another name and renamed at the end, so a failure leaves no half database.
    const QString building = target + QStringLiteral(".new");
    // Any .new file left by an earlier failed run is removed first.
    QFile::remove(building);
    try {
        SqlCipherConnection connection(building, QString::fromLatin1(DBManager::DatabasePassword),
                                       SqlCipherConnection::Mode::CreateIfMissing);
        // The schema and settings row go in one immediate transaction, which is committed only
        // after both succeed.
        connection.ExecuteScript(QStringLiteral("BEGIN IMMEDIATE;") +
                                 DatabaseSchema::CreateScript());
        connection.Execute(DatabaseSchema::InsertSettingsRow(), {QString::fromLatin1(CompanyName)});
        connection.ExecuteScript(QStringLiteral("COMMIT;"));
    } catch (const std::exception& error) {
        // The connection was destroyed when the try block unwound, so the file is closed before it
        // is removed.
        QFile::remove(building);
        throw InstallDataError(QStringLiteral("Cannot create the database ") + target +
                               QStringLiteral(": ") + QString::fromStdString(error.what()));
    }
    // QFile::rename does not overwrite, so a target that appeared since the check above makes it
    // fail, and the new file is removed.
    if (!QFile::rename(building, target)) {
        QFile::remove(building);
        throw InstallDataError(QStringLiteral("Cannot create the database ") + target);
    }
    m_report.append(QStringLiteral("created the database ") + target);
}

void InstallDataWriter::WriteConfiguration() {
    const QString target = PathOf(QStringLiteral("system/sysdata.config"));
    if (QFileInfo::exists(target)) {
        // It holds the database name and shared folder that the administrator may have changed.
        m_report.append(QStringLiteral("kept the existing configuration ") + target);
        return;
    }
    QDomDocument document;
    // The processing instruction makes toByteArray emit the XML declaration.
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(QStringLiteral("SYSDATA"));
    document.appendChild(root);
    QDomElement lc = document.createElement(QStringLiteral("LC"));
    root.appendChild(lc);
    // Each key becomes a child element of LC, with its value as text.
    const auto add = [&](const QString& key, const QString& value) {
        QDomElement element = document.createElement(key);
        element.appendChild(document.createTextNode(value));
        lc.appendChild(element);
    };
    add(QStringLiteral("DATABASE"), QString::fromLatin1(DBManager::DefaultDatabaseName));
    add(QStringLiteral("DISP"), QString());
    for (const ConfigEntry& entry : EncipheredEntries) {
        add(QString::fromLatin1(entry.key),
            ConfigCipher::Encipher(QString::fromLatin1(entry.value)));
    }
    // The XML is indented by four spaces.
    WriteFile(target, document.toByteArray(4));
    m_report.append(QStringLiteral("wrote ") + target);
}

void InstallDataWriter::WriteTokens() {
    const QString code = ConfigCipher::DecryptionCode();
    // The code is cut into three pieces: the first two are size/3 units long and the third takes
    // the rest. For example, a 32-unit code gives pieces of 10, 10 and 12.
    const qsizetype third = code.size() / 3;
    const QString piece2 = code.left(third);
    const QString piece4 = code.mid(third, third);
    const QString piece6 = code.mid(2 * third);

    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(QStringLiteral("KEYTOKENS"));
    document.appendChild(root);
    // Eight tokens are written in this fixed order. The pieces sit under ids 2, 4 and 6, with
    // pieces 4 and 6 reversed, and the other five hold fresh random values.
    root.appendChild(Token(document, 5, QStringLiteral("false"), DecoyPiece()));
    root.appendChild(Token(document, 2, QStringLiteral("false"), piece2));
    root.appendChild(Token(document, 7, QStringLiteral("true"), DecoyPiece()));
    root.appendChild(Token(document, 1, QStringLiteral("false"), DecoyPiece()));
    root.appendChild(Token(document, 4, QStringLiteral("true"), Reversed(piece4)));
    root.appendChild(Token(document, 3, QStringLiteral("true"), DecoyPiece()));
    root.appendChild(Token(document, 8, QStringLiteral("false"), DecoyPiece()));
    root.appendChild(Token(document, 6, QStringLiteral("True"), Reversed(piece6)));
    WriteFile(PathOf(QStringLiteral("system/key.tokens.xml")), document.toByteArray(4));
    m_report.append(QStringLiteral("wrote ") + PathOf(QStringLiteral("system/key.tokens.xml")));
}

void InstallDataWriter::WriteResources() {
    const QStringList files = {QStringLiteral("system/adrotlist.config"),
                               QStringLiteral("system/EULA.txt"),
                               QStringLiteral("Images/Visitors/photo_unavailable.gif"),
                               QStringLiteral("Help/NewVisitor.htm"),
                               QStringLiteral("Help/CheckedInList.htm"),
                               QStringLiteral("Help/Search.htm"),
                               QStringLiteral("Help/Settings.htm"),
                               QStringLiteral("Help/FAQ.htm")};
    for (const QString& relative : files) {
        // Help pages keep their Help/ prefix in the resource name; other files are looked up by
        // file name alone. For example, Images/Visitors/photo_unavailable.gif is read from
        // :/installdata/photo_unavailable.gif.
        const QString name = relative.startsWith(u"Help/") ? relative : relative.section(u'/', -1);
        QFile resource(QStringLiteral(":/installdata/") + name);
        // A resource missing from the tool stops the run, and the files copied before it stay
        // written.
        if (!resource.open(QIODevice::ReadOnly)) {
            throw InstallDataError(QStringLiteral("The tool lacks its file ") + name);
        }
        // Any existing copy is overwritten on every run.
        WriteFile(PathOf(relative), resource.readAll());
    }
    m_report.append(QStringLiteral("wrote the scrolling texts, agreement, help pages and photo "
                                   "placeholder"));
}
