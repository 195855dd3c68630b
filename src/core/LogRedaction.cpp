/*
 * Turns an HTTP request into log text in which the values of sensitive names are replaced by
 * kRedacted. isSensitiveKey is the one rule behind headers, query, form fields and JSON members,
 * so a new sensitive name is added there alone. Names decide, and values are not inspected.
 * describeRequestForLog puts the pieces together and picks the form in which the body is shown.
 */
#include "LogRedaction.h"

#include "OutsideJson.h"
namespace quolva {

bool isSensitiveKey(QStringView key) {
    const QString lower = key.toString().toLower();
    // "password" matches anywhere in the name, the others only as the whole name: "oldPassword" is
    // sensitive, "token_type" is not. Case is ignored.
    return lower == u"authorization" || lower == u"auth_data" || lower == u"token" ||
           lower.contains(u"password");
}

QString redactedValue(QStringView key, const QString& value) {
    return isSensitiveKey(key) ? QString::fromLatin1(kRedacted) : value;
}

namespace {

QString redactedFormText(const QString& encoded) {
    QStringList parts;
    for (const QString& pair : encoded.split(u'&')) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString rawKey = eq < 0 ? pair : pair.left(eq);
        // Decoded only for the test, so pass%77ord=x is recognised as password, yet the log keeps
        // the key as it was sent.
        const QString key = QUrl::fromPercentEncoding(QString(rawKey).replace(u'+', u' ').toUtf8());
        // A part without "=" has no value to hide and is kept as it is.
        if (eq >= 0 && isSensitiveKey(key))
            parts << rawKey + u'=' + QString::fromLatin1(kRedacted);
        else
            parts << pair;
    }
    return parts.join(u'&');
}

} // namespace

QString redactedUrl(const QUrl& url) {
    QUrl copy = url;
    copy.setUserInfo(QString());
    const QString query = copy.query(QUrl::FullyEncoded);
    if (query.isEmpty())
        return copy.toString(QUrl::FullyEncoded);
    // The query is removed and added back as text, so kRedacted is not percent-encoded:
    // ?token=abc&x=1 keeps x=1 and loses only abc.
    copy.setQuery(QString());
    return copy.toString(QUrl::FullyEncoded) + u'?' + redactedFormText(query);
}

QString redactedHeaders(const QList<std::pair<QByteArray, QByteArray>>& headers) {
    QStringList lines;
    for (const auto& [name, value] : headers) {
        const QString key = QString::fromLatin1(name);
        lines << key + QStringLiteral(": ") + redactedValue(key, QString::fromLatin1(value));
    }
    return lines.join(u'\n');
}

nlohmann::ordered_json redactedJson(const nlohmann::ordered_json& document) {
    if (document.is_object()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (auto it = document.begin(); it != document.end(); ++it) {
            // The whole value goes, even if it is an object or array. Under other names the search
            // continues at each depth.
            if (isSensitiveKey(QString::fromStdString(it.key())))
                out[it.key()] = kRedacted;
            else
                out[it.key()] = redactedJson(it.value());
        }
        return out;
    }
    if (document.is_array()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto& item : document)
            out.push_back(redactedJson(item));
        return out;
    }
    // Plain values come back unchanged; only the name above them can hide them.
    return document;
}

QString describeRequestForLog(const QByteArray& method, const QUrl& url,
                              const QList<std::pair<QByteArray, QByteArray>>& headers,
                              const QByteArray& body) {
    QString text = QString::fromLatin1(method) + u' ' + redactedUrl(url);
    if (!headers.isEmpty())
        text += u'\n' + redactedHeaders(headers);
    if (body.isEmpty())
        return text;
    const auto json = parseOutsideJson(body);
    // JSON is tried first, whatever the Content-Type header says.
    if (!json.is_discarded()) {
        text += u'\n' + QString::fromStdString(redactedJson(json).dump());
        return text;
    }
    QByteArray contentType;
    for (const auto& [name, value] : headers) {
        // With repeated headers the last one counts.
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            contentType = value;
    }
    // A prefix test, so that a suffix such as "; charset=utf-8" does no harm. A body of another
    // type is given by its size alone.
    if (contentType.startsWith("application/x-www-form-urlencoded"))
        text += u'\n' + redactedFormText(QString::fromLatin1(body));
    else
        text += QStringLiteral("\n(%1 bytes)").arg(body.size());
    return text;
}

} // namespace quolva
