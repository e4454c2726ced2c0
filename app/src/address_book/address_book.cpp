#include "address_book/address_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include "services/json_decoding.h"

namespace kesto {
namespace {

// The application's own identifier: the folder of its files under the data location.
constexpr QLatin1StringView applicationId("org.kesto.Wallet");

bool sameText(const QString& left, const QString& right) {
    return left == right || left.normalized(QString::NormalizationForm_C) ==
                                right.normalized(QString::NormalizationForm_C);
}

// User-perceived characters, as the name limit counts them.
qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

// A UUID in its 36-character hyphenated form, in either letter case.
QUuid readUuid(const QString& text, const JsonPath& at) {
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch()) {
        throw DecodingError(QStringLiteral("%1 is not a UUID").arg(at.text()));
    }
    return QUuid::fromString(text);
}

// An RFC 3339 internet date-time with whole seconds: "2025-03-01T14:02:09Z" or with an offset.
QDateTime readDate(const QString& text, const JsonPath& at) {
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|([+-])(\\d{2}):(\\d{2}))$"));
    const QRegularExpressionMatch match = form.match(text);
    const auto number = [&](int group) { return match.captured(group).toInt(); };
    if (match.hasMatch()) {
        const QDate date(number(1), number(2), number(3));
        const QTime time(number(4), number(5), number(6));
        int offset = 0;
        if (match.captured(7) != QLatin1StringView("Z")) {
            offset = (number(9) * 60 + number(10)) * 60;
            if (match.captured(8) == QLatin1StringView("-")) offset = -offset;
        }
        if (date.isValid() && time.isValid() && number(9) < 24 && number(10) < 60) {
            return QDateTime(date, time, QTimeZone(offset)).toUTC();
        }
    }
    throw DecodingError(QStringLiteral("%1 is not an ISO 8601 date").arg(at.text()));
}

}  // namespace

SavedAddress SavedAddress::fromJson(const QJsonValue& value, const JsonPath& at) {
    const JsonObjectReader reader(value, at);
    SavedAddress entry;
    entry.id = readUuid(reader.required<QString>(QLatin1StringView("id")),
                        at.key(QLatin1StringView("id")));
    entry.name = reader.required<QString>(QLatin1StringView("name"));
    entry.address = reader.required<QString>(QLatin1StringView("address"));
    entry.network = reader.required<Network>(QLatin1StringView("network"));
    entry.added = readDate(reader.required<QString>(QLatin1StringView("added")),
                           at.key(QLatin1StringView("added")));
    return entry;
}

namespace {

QJsonObject entryToJson(const SavedAddress& entry) {
    return QJsonObject{
        {QStringLiteral("added"), entry.added.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("address"), entry.address},
        {QStringLiteral("id"), entry.id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("name"), entry.name},
        {QStringLiteral("network"), toJson(entry.network)},
    };
}

bool isValidName(const QString& name) {
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && characterCount(trimmed) <= AddressBook::maxNameLength &&
           trimmed == name;
}

}  // namespace

bool SavedAddress::operator==(const SavedAddress& other) const {
    return id == other.id && sameText(name, other.name) && sameText(address, other.address) &&
           network == other.network && added == other.added;
}

QString AddressBook::fileURL() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + u'/' + applicationId + QStringLiteral("/address-book.json");
}

AddressBook AddressBook::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return {};
    AddressBook book;
    try {
        const JsonPath root;
        const JsonObjectReader reader(document.object(), root);
        book.entries = sanitizedEntries(
            reader.required<std::vector<SavedAddress>>(QLatin1StringView("entries")));
    } catch (const DecodingError&) {
        return {};
    }
    if (book.entries.size() > static_cast<std::size_t>(maxEntries)) {
        book.entries.resize(static_cast<std::size_t>(maxEntries));
    }
    return book;
}

void AddressBook::save(const QString& path) const {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw AddressBookError(
            QStringLiteral("The address book's folder %1 couldn't be created.").arg(folder));
    }
    QJsonArray array;
    for (const SavedAddress& entry : entries) array.append(entryToJson(entry));
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("entries"), array}})
                                 .toJson(QJsonDocument::Indented);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw AddressBookError(
            QStringLiteral("The address book couldn't be saved: %1.").arg(file.errorString()));
    }
}

QString normalizedAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    const QString lower = trimmed.toLower();
    return lower.startsWith(QLatin1StringView("ltc1")) ? lower : trimmed;
}

std::vector<SavedAddress> sanitizedEntries(const std::vector<SavedAddress>& entries) {
    std::vector<SavedAddress> kept;
    QSet<QString> seen;
    for (const SavedAddress& entry : entries) {
        if (!isValidName(entry.name)) continue;
        if (entry.address.isEmpty() || entry.address != normalizedAddress(entry.address)) continue;
        const QString key = rawText(entry.network) + u':' + entry.address;
        if (seen.contains(key)) continue;
        seen.insert(key);
        kept.push_back(entry);
    }
    return kept;
}

}  // namespace kesto
