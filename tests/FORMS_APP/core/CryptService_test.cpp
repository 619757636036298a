/*
 * Checks how CryptService builds its decryption code from the token file and how that code reaches
 * Decrypt. The fixture reads the installed token file itself, keeping tokens 2, 4 and 6 and
 * reversing those marked btype true, so that each case can rewrite the file from known pieces.
 * Cases then decrypt the enciphered value installed under LC/EML in the configuration and expect
 * either its plain text or the invalid-password answer. A fixed clock makes log lines comparable
 * whole. Further cases cover missing, oversized and deeply nested files, malformed ids, a missing
 * component, the loader's scan of the components folder, and what the Settings getters make of
 * these failures.
 */
#include "QtPrinters.h"
#include "TempProgramFolder.h"

#include "core/AppEnvironment.h"
#include "core/ComponentLoader.h"
#include "core/CryptService.h"
#include "core/Settings.h"
#include "core/storage/CoreError.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The text Decrypt returns in these tests when the code is wrong or empty.
const QString InvalidPassword = QStringLiteral("ERROR: INVALID PASSWORD!");

// Builds the text back to front, character by character, so "abc" gives "cba". The fixture uses it
// to undo a btype true token, and the cases use it to store a piece that must be reversed again.
QString Reversed(const QString& text) {
    QString result;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        result.append(text.at(i));
    }
    return result;
}

class CryptServiceTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    // The three pieces of the decryption code, as they join.
    QString piece2, piece4, piece6;
    // An installed enciphered value and its plain text.
    QString cipherText;
    const QString plainText = QStringLiteral("support@quorvane.example");

    void SetUp() override {
        ASSERT_TRUE(folder.IsValid());
        // A fixed clock makes every log line start with 03:04:05, which lets
        // NoTokensLogDecPwdNotSet compare whole lines.
        AppEnvironment::SetClock([] { return QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)); });
        ReadInstalledPieces();
        QDomDocument config;
        QFile file(folder.ConfigFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly) && config.setContent(&file));
        cipherText = config.documentElement()
                         .firstChildElement(QStringLiteral("LC"))
                         .firstChildElement(QStringLiteral("EML"))
                         .text();
        ASSERT_FALSE(cipherText.isEmpty());
    }

    void ReadInstalledPieces() {
        QDomDocument tokens;
        QFile file(folder.TokenFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly) && tokens.setContent(&file));
        const QDomNodeList list = tokens.elementsByTagName(QStringLiteral("token"));
        for (int i = 0; i < list.size(); ++i) {
            const QDomElement token = list.at(i).toElement();
            // btype is lower-cased before the comparison, so TRUE and TrUe also reverse. Any other
            // text, an empty one included, leaves the token's text as it stands.
            const QString text = token.attribute(QStringLiteral("btype")).toLower() == u"true"
                                     ? Reversed(token.text())
                                     : token.text();
            // toInt gives 0 for an id that is not a plain whole number, and such a token falls to
            // dummy.
            const int id = token.attribute(QStringLiteral("id")).toInt();
            (id == 2 ? piece2 : id == 4 ? piece4 : id == 6 ? piece6 : dummy) = text;
        }
        ASSERT_FALSE(piece2.isEmpty() || piece4.isEmpty() || piece6.isEmpty());
    }

    void WriteTokens(const QString& body) const {
        folder.WriteFile(QStringLiteral("system/key.tokens.xml"),
                         (QStringLiteral("<?xml version=\"1.0\"?><KEYTOKENS>") + body +
                          QStringLiteral("</KEYTOKENS>"))
                             .toUtf8());
    }

    static QString Token(const QString& id, const QString& btype, const QString& text) {
        return QStringLiteral("<token id=\"") + id + QStringLiteral("\" btype=\"") + btype +
               QStringLiteral("\">") + text + QStringLiteral("</token>");
    }

    // A new service reads the token file anew in Initialize, so a file written by the case just
    // before is the one in effect.
    QString DecryptWithFreshService() const {
        CryptService crypt;
        crypt.Initialize();
        return crypt.Decrypt(cipherText);
    }

private:
    QString dummy;
};

TEST_F(CryptServiceTest, InstalledTokensDecipherTheConfiguration) {
    EXPECT_EQ(DecryptWithFreshService(), plainText);
    EXPECT_EQ(folder.LogText(), QString());
}

TEST_F(CryptServiceTest, TokenFiles) {
    const QString decoy = QStringLiteral("00000000-1111-2222-3333-444444444444=");
    struct Case {
        const char* what;
        QString body;
        bool deciphers;
    };
    // Id rounding traced: 2.0 gives 2, 4.5 gives 4 (half to even) and 5.5 gives 6, so the first
    // number case deciphers. In the last case 1.6, 4e0 and 6.4 land on 2, 4 and 6, but 3.5 also
    // rounds to 4 and comes later, so the decoy replaces piece 4 and decryption fails.
    const Case cases[] = {
        {"only 2, 4 and 6 count, in slot order",
         Token(QStringLiteral("6"), QStringLiteral("false"), piece6) +
             Token(QStringLiteral("7"), QStringLiteral("false"), decoy) +
             Token(QStringLiteral("1"), QStringLiteral("false"), decoy) +
             Token(QStringLiteral("4"), QStringLiteral("no"), piece4) +
             Token(QStringLiteral("3"), QStringLiteral("false"), decoy) +
             Token(QStringLiteral("0"), QStringLiteral("false"), decoy) +
             Token(QStringLiteral("10"), QStringLiteral("false"), decoy) +
             Token(QStringLiteral("5"), QStringLiteral("false"), decoy) +
             Token(QStringLiteral("2"), QStringLiteral(""), piece2),
         true},
        {"btype true in any letter case reverses",
         Token(QStringLiteral("2"), QStringLiteral("TRUE"), Reversed(piece2)) +
             Token(QStringLiteral("4"), QStringLiteral("TrUe"), Reversed(piece4)) +
             Token(QStringLiteral("6"), QStringLiteral("true"), Reversed(piece6)),
         true},
        {"other btype texts do not reverse",
         Token(QStringLiteral("2"), QStringLiteral("yes"), Reversed(piece2)) +
             Token(QStringLiteral("4"), QStringLiteral("false"), piece4) +
             Token(QStringLiteral("6"), QStringLiteral("false"), piece6),
         false},
        {"a later duplicate wins",
         Token(QStringLiteral("4"), QStringLiteral("false"), decoy) +
             Token(QStringLiteral("2"), QStringLiteral("false"), piece2) +
             Token(QStringLiteral("6"), QStringLiteral("false"), piece6) +
             Token(QStringLiteral("4"), QStringLiteral("false"), piece4),
         true},
        {"an earlier duplicate loses",
         Token(QStringLiteral("4"), QStringLiteral("false"), piece4) +
             Token(QStringLiteral("2"), QStringLiteral("false"), piece2) +
             Token(QStringLiteral("6"), QStringLiteral("false"), piece6) +
             Token(QStringLiteral("4"), QStringLiteral("false"), decoy),
         false},
        {"tokens at any depth",
         QStringLiteral("<a><b>") + Token(QStringLiteral("2"), QStringLiteral("false"), piece2) +
             QStringLiteral("</b>") + Token(QStringLiteral("4"), QStringLiteral("false"), piece4) +
             QStringLiteral("</a>") + Token(QStringLiteral("6"), QStringLiteral("false"), piece6),
         true},
        {"id with blanks and a sign",
         Token(QStringLiteral(" 2"), QStringLiteral("false"), piece2) +
             Token(QStringLiteral("+4"), QStringLiteral("false"), piece4) +
             Token(QStringLiteral("6 "), QStringLiteral("false"), piece6),
         true},
        // The platform's whole-number conversion takes any number and rounds half to even.
        {"ids written as other numbers",
         Token(QStringLiteral("2.0"), QStringLiteral("false"), piece2) +
             Token(QStringLiteral("4.5"), QStringLiteral("false"), piece4) +
             Token(QStringLiteral("5.5"), QStringLiteral("false"), piece6),
         true},
        {"ids that round to slots",
         Token(QStringLiteral("1.6"), QStringLiteral("false"), piece2) +
             Token(QStringLiteral("4e0"), QStringLiteral("false"), piece4) +
             Token(QStringLiteral("6.4"), QStringLiteral("false"), piece6) +
             Token(QStringLiteral("3.5"), QStringLiteral("false"), decoy),
         false},
    };
    // The same folder is rewritten for each case and its log cleared. The log is expected to stay
    // empty even where decryption fails, so a wrong piece is not reported as an error.
    for (const Case& c : cases) {
        WriteTokens(c.body);
        folder.ClearLog();
        const QString answer = DecryptWithFreshService();
        if (c.deciphers) {
            EXPECT_EQ(answer, plainText) << c.what;
        } else {
            EXPECT_EQ(answer, InvalidPassword) << c.what;
        }
        EXPECT_EQ(folder.LogText(), QString()) << c.what;
    }
}

TEST_F(CryptServiceTest, NoTokensLogDecPwdNotSet) {
    // A null entry stands for a removed file. The others are empty, rootless of tokens, not XML,
    // or cut off mid-tag, and each of them yields no tokens.
    const char* files[] = {nullptr, "", "<KEYTOKENS/>", "not xml at all <", "<KEYTOKENS><token "};
    for (const char* content : files) {
        if (content == nullptr) {
            ASSERT_TRUE(folder.RemoveFile(QStringLiteral("system/key.tokens.xml")));
        } else {
            folder.WriteFile(QStringLiteral("system/key.tokens.xml"), QByteArray(content));
        }
        folder.ClearLog();
        CryptService first;
        first.Initialize();
        EXPECT_EQ(first.Decrypt(cipherText), InvalidPassword);
        CryptService second;
        second.Initialize();
        // Exactly two lines, both from Initialize, one for each service: the message is logged on
        // every Initialize, and the Decrypt call without a code adds no line.
        EXPECT_EQ(folder.LogLines(), QStringList(2, QStringLiteral("03:04:05\tCrypt.Initialize\t"
                                                                   "DEC_PWD_NOT_SET")))
            << (content ? content : "missing file");
    }
}

// The installed token file is about 2 KB; a huge one is not parsed at all.
TEST_F(CryptServiceTest, OversizedTokenFileYieldsNoTokens) {
    const QString good = Token(QStringLiteral("2"), QStringLiteral("false"), piece2) +
                         Token(QStringLiteral("4"), QStringLiteral("false"), piece4) +
                         Token(QStringLiteral("6"), QStringLiteral("false"), piece6);
    const QString head = QStringLiteral("<?xml version=\"1.0\"?><KEYTOKENS>") + good;
    const QString tail = QStringLiteral("</KEYTOKENS>");
    // The limit is 1 MiB, 1,048,576 bytes. A file of exactly that size is still parsed; one byte
    // more gives no tokens and the DEC_PWD_NOT_SET log line.
    const qsizetype limit = 1024 * 1024;
    for (const qsizetype size : {limit, limit + 1}) {
        const QString comment = QStringLiteral("<!--") +
                                QString(size - head.size() - tail.size() - 7, u'x') +
                                QStringLiteral("-->");
        const QByteArray content = (head + comment + tail).toUtf8();
        ASSERT_EQ(content.size(), size);
        folder.WriteFile(QStringLiteral("system/key.tokens.xml"), content);
        folder.ClearLog();
        const bool withinLimit = size <= limit;
        EXPECT_EQ(DecryptWithFreshService(), withinLimit ? plainText : InvalidPassword) << size;
        EXPECT_EQ(folder.LogText().contains(QStringLiteral("DEC_PWD_NOT_SET")), !withinLimit)
            << size;
    }
}

TEST_F(CryptServiceTest, DeeplyNestedTokenFileYieldsNoTokens) {
    const QString good = Token(QStringLiteral("2"), QStringLiteral("false"), piece2) +
                         Token(QStringLiteral("4"), QStringLiteral("false"), piece4) +
                         Token(QStringLiteral("6"), QStringLiteral("false"), piece6);
    // The good tokens come before the nesting, so at 140,000 levels the whole file is dropped, not
    // just the deep part; 60 levels still parse.
    for (const int depth : {60, 140000}) {
        WriteTokens(good + QStringLiteral("<a>").repeated(depth) +
                    QStringLiteral("</a>").repeated(depth));
        EXPECT_EQ(DecryptWithFreshService(), depth == 60 ? plainText : InvalidPassword) << depth;
    }
}

// Without Initialize the code stays empty, and Decrypt answers as it does for a wrong code.
TEST_F(CryptServiceTest, DecryptWithoutInitializePassesAnEmptyCode) {
    CryptService crypt;
    EXPECT_EQ(crypt.Decrypt(cipherText), InvalidPassword);
}

// With a code an empty text comes back empty; without one it is still rejected. So an empty text
// is not answered before the code is checked.
TEST_F(CryptServiceTest, EmptyTextStillGoesToTheComponent) {
    CryptService initialized;
    initialized.Initialize();
    EXPECT_EQ(initialized.Decrypt(QString()), QString());
    CryptService bare;
    EXPECT_EQ(bare.Decrypt(QString()), InvalidPassword);
}

TEST_F(CryptServiceTest, MalformedTokensReachTheCaller) {
    const QString good = Token(QStringLiteral("2"), QStringLiteral("false"), piece2);
    // The bodies cover an id that is missing, empty, not a number, infinite or NaN, and the
    // numbers 70000 and 32767.5 (which rounds half to even to 32768). The second body also shows
    // that a token without btype is refused.
    const QString bodies[] = {
        good + QStringLiteral("<token btype=\"false\">x</token>"),
        good + QStringLiteral("<token id=\"4\">x</token>"),
        good + Token(QStringLiteral("four"), QStringLiteral("false"), piece4),
        good + Token(QStringLiteral("70000"), QStringLiteral("false"), piece4),
        good + Token(QStringLiteral(""), QStringLiteral("false"), piece4),
        good + Token(QStringLiteral("32767.5"), QStringLiteral("false"), piece4),
        good + Token(QStringLiteral("inf"), QStringLiteral("false"), piece4),
        good + Token(QStringLiteral("nan"), QStringLiteral("false"), piece4),
    };
    for (const QString& body : bodies) {
        WriteTokens(body);
        CryptService crypt;
        // These malformed files make Initialize throw, unlike a missing or unreadable file, which
        // only logs.
        EXPECT_THROW(crypt.Initialize(), CoreError) << body.toStdString();
        // The settings getters handle it as their own failure.
        Settings settings;
        // The log is cleared after Settings is built, so the check below sees only what the getter
        // wrote.
        folder.ClearLog();
        // The getters treat the error differently: the path getter logs under its own name and
        // returns empty, the flag getter gives true, and the URL getter lets the CoreError
        // through.
        EXPECT_EQ(settings.GetDistributedPath(), QString());
        EXPECT_TRUE(folder.LogText().contains(QStringLiteral("\tGetDistributedPath\t")));
        EXPECT_TRUE(settings.IsAdRotateEnabled());
        EXPECT_THROW(settings.GetQuorvaneURL(), CoreError);
    }
}

TEST_F(CryptServiceTest, MissingComponentIsACreationError) {
    // With the components folder gone, FindPlugin finds nothing. Initialize still succeeds; the
    // failure appears only at Decrypt.
    ASSERT_TRUE(QDir(folder.Path() + QStringLiteral("/components")).removeRecursively());
    EXPECT_EQ(ComponentLoader::FindPlugin(QStringLiteral(TESSVIK_CRYPTDATA_CLSID)), QString());
    CryptService crypt;
    crypt.Initialize();
    try {
        crypt.Decrypt(cipherText);
        // Reached only when Decrypt returned instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const CoreError& error) {
        // The error names the missing class id and says it is not installed.
        EXPECT_TRUE(error.Description().contains(QStringLiteral(TESSVIK_CRYPTDATA_CLSID)));
        EXPECT_TRUE(error.Description().contains(QStringLiteral("not installed")));
    }
    Settings settings;
    folder.ClearLog();
    // The path getter logs "Cannot create" under its own name, the scroll flag falls back to true
    // and the product URL getter throws. The database name is read without the component.
    EXPECT_EQ(settings.GetDistributedPath(), QString());
    EXPECT_TRUE(folder.LogText().contains(QStringLiteral("\tGetDistributedPath\tCannot create")));
    EXPECT_TRUE(settings.IsScrollTextEnabled());
    EXPECT_THROW(settings.GetProductURL(), CoreError);
    // The plain database name needs no component.
    EXPECT_EQ(settings.GetDatabaseName(), QStringLiteral("quorvane.sys.qvd"));
}

TEST_F(CryptServiceTest, LoaderSkipsOtherFilesAndPluginsOfOtherClasses) {
    const QString components = folder.Path() + QStringLiteral("/components");
    // Stray files beside the plugin, a text file and a .so that is not a library, must not stop
    // the scan.
    folder.WriteFile(QStringLiteral("components/README"), "not a library");
    folder.WriteFile(QStringLiteral("components/broken.so"), "not a library either");
    const QString found = ComponentLoader::FindPlugin(QStringLiteral(TESSVIK_CRYPTDATA_CLSID));
    // The plugin found lies in this folder's components directory.
    EXPECT_TRUE(found.startsWith(components)) << found.toStdString();
    // A class id that no installed plugin answers to gives an empty path rather than an error.
    EXPECT_EQ(ComponentLoader::FindPlugin(QStringLiteral("{00000000-0000-0000-0000-000000000000}")),
              QString());
    EXPECT_EQ(DecryptWithFreshService(), plainText);
}

} // namespace
