/*
 * Builds the password for the crypt component from the tokens of an XML file, and decrypts text
 * with it. LoadDecPassword reads each "token" element's id and btype, reverses the text when btype
 * is "true" in any case, and keeps only ids 2, 4 and 6. Those pieces are joined in id order into
 * strDecPassword. Decrypt uses whatever password Initialize last loaded, and it makes a new
 * component for every call.
 */
#include "CryptService.h"

#include "AppEnvironment.h"
#include "ComponentLoader.h"
#include "XmlFile.h"
#include "basCommon.h"
#include "storage/CoreError.h"

#include <QDomDocument>
#include <QFile>

#include <array>
#include <cmath>
#include <limits>

namespace {

QString Reversed(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        result.append(text.at(i));
    }
    return result;
}

// A missing attribute raises, so the whole load stops instead of reading the token as an empty
// value.
QString RequiredAttribute(const QDomElement& token, const QString& name) {
    if (!token.hasAttribute(name)) {
        throw CoreError(QStringLiteral("A token in ") + CryptService::TokenFilePath() +
                        QStringLiteral(" has no \"") + name + QStringLiteral("\" attribute"));
    }
    return token.attribute(name);
}

// The id as the platform's whole-number conversion reads it: any number ("4.0", " 4", "4e0"),
// rounded half to even, within 16 bits.
qint16 TokenId(const QString& idText) {
    bool ok = false;
    const double value = idText.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        throw CoreError(QStringLiteral("The token id \"") + idText +
                        QStringLiteral("\" is not a whole number"));
    }
    // With the default rounding, "4.5" gives 4 and "5.5" gives 6, so "4.5" fills slot 4.
    const double rounded = std::nearbyint(value);
    // Checked before the cast, since casting an out-of-range double is undefined. "40000" raises
    // here.
    if (rounded < std::numeric_limits<qint16>::min() ||
        rounded > std::numeric_limits<qint16>::max()) {
        throw CoreError(QStringLiteral("The token id \"") + idText +
                        QStringLiteral("\" is out of range"));
    }
    return static_cast<qint16>(rounded);
}

} // namespace

QString CryptService::TokenFilePath() {
    return AppEnvironment::ProgramFolder() + QStringLiteral("/system/key.tokens.xml");
}

void CryptService::Initialize() {
    LoadDecPassword();
    if (strDecPassword.isEmpty()) {
        basCommon::WriteLog(QStringLiteral("DEC_PWD_NOT_SET"), QStringLiteral("Crypt.Initialize"));
    }
}

void CryptService::LoadDecPassword() {
    std::array<QString, 11> pieces;
    QDomDocument document;
    // A missing, oversized or unreadable file simply yields no tokens.
    XmlFile::Load(TokenFilePath(), document);
    const QDomNodeList tokens = document.elementsByTagName(QStringLiteral("token"));
    // Every token is checked, so a bad id raises even on a token that would be dropped. A repeated
    // id overwrites the earlier piece, so the last one wins.
    for (int i = 0; i < tokens.size(); ++i) {
        const QDomElement token = tokens.at(i).toElement();
        const QString idText = RequiredAttribute(token, QStringLiteral("id"));
        const QString btype = RequiredAttribute(token, QStringLiteral("btype"));
        const qint16 id = TokenId(idText);
        const QString text = btype.toLower() == u"true" ? Reversed(token.text()) : token.text();
        if (id == 2 || id == 4 || id == 6) {
            pieces[static_cast<std::size_t>(id)] = text;
        }
    }
    // Joining slots 0 to 9 in order gives piece 2 + piece 4 + piece 6; empty slots add nothing.
    strDecPassword.clear();
    for (std::size_t slot = 0; slot < 10; ++slot) {
        strDecPassword += pieces[slot];
    }
}

QString CryptService::Decrypt(const QString& CryptedData) {
    // CreateCryptData raises when the component is missing, and that error reaches the caller
    // unchanged.
    const std::unique_ptr<_CryptData> crypt = ComponentLoader::CreateCryptData();
    return crypt->GetCryptedText(CryptedData, QVariant(strDecPassword));
}

bool CryptService::IsErrorText(const QString& answer) {
    // The match is exact: the case and the trailing space both count.
    return answer.startsWith(QLatin1String("ERROR: "));
}
