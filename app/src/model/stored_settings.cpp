#include "model/stored_settings.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringEncoder>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "model/model_log.h"
#include "services/atomic_file.h"
#include "services/bridge/api.h"
#include "services/log_text.h"
#include "services/private_files.h"

namespace kesto {

using namespace Qt::Literals::StringLiterals;

namespace {

AmountUnit defaultUnit() {
    return fallbackUnit;
}

// Only a unit's raw text exactly.
std::optional<AmountUnit> readUnit(const QVariant& stored) {
    return amountUnitFromRawText(stored.toString());
}

QUrl builtInServer() {
    return QUrl(QStringLiteral(KESTO_DEFAULT_SERVER_URL));
}

// A URL without a user name or password; its scheme is not checked here.
std::optional<QUrl> readServer(const QVariant& stored) {
    const QString text = stored.toString();
    QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) return std::nullopt;
    if (carriesUserInfo(url)) {
        // They would go out with every request, and show in Settings.
        qCDebug(lcModel) << "The stored server address names a user or a password, so the "
                            "built-in server is used.";
        return std::nullopt;
    }
    return url;
}

std::optional<QString> noAddress() {
    return std::nullopt;
}

// Any text; whether it is the wallet's is for the vault's key to tell.
std::optional<std::optional<QString>> readAddress(const QVariant& stored) {
    return std::optional<QString>(stored.toString());
}

}  // namespace

constinit const SettingsTable settingsTable{
    .unit = {QLatin1StringView("amountUnit"), defaultUnit, readUnit},
    .server = {QLatin1StringView("server"), builtInServer, readServer},
    .address = {QLatin1StringView("address"), noAddress, readAddress},
    .outgoing = {QLatin1StringView("outgoing.")},
    .withdrawals = {QLatin1StringView("withdrawals.")},
};

namespace {

QString settingsFileName() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kesto-wallet"),
                     QStringLiteral("kesto-wallet"))
        .fileName();
}

constexpr char hexDigits[] = "0123456789ABCDEF";

// A key or section name: letters, digits, "_", "-" and "." as they are, "/" as "\", any other
// character as "%XX" or "%UXXXX".
void appendEscapedKey(const QString& key, QByteArray& out) {
    for (const QChar character : key) {
        char16_t code = character.unicode();
        if (code == u'/') {
            out += '\\';
        } else if ((code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') ||
                   (code >= u'0' && code <= u'9') || code == u'_' || code == u'-' || code == u'.') {
            out += static_cast<char>(code);
        } else if (code <= 0xFF) {
            out += '%';
            out += hexDigits[code / 16];
            out += hexDigits[code % 16];
        } else {
            out += "%U";
            char digits[4];
            for (int i = 3; i >= 0; --i) {
                digits[i] = hexDigits[code % 16];
                code = static_cast<char16_t>(code / 16);
            }
            out.append(digits, 4);
        }
    }
}

// A value's text before escaping: strings as they are ("@" doubled at the start), byte arrays
// as "@ByteArray(…)" with a character per byte, other types in QSettings' "@" notations.
QString notation(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::UnknownType:
            return QStringLiteral("@Invalid()");
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return "@ByteArray("_L1 + QLatin1StringView(bytes) + u')';
        }
        case QMetaType::QString:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Bool:
        case QMetaType::Float:
        case QMetaType::Double: {
            QString text = value.toString();
            if (text.contains(QChar::Null)) return "@String("_L1 + text + u')';
            if (text.startsWith(u'@')) text.prepend(u'@');
            return text;
        }
        case QMetaType::QRect: {
            const QRect rect = value.toRect();
            return QString::asprintf("@Rect(%d %d %d %d)", rect.x(), rect.y(), rect.width(),
                                     rect.height());
        }
        case QMetaType::QSize: {
            const QSize size = value.toSize();
            return QString::asprintf("@Size(%d %d)", size.width(), size.height());
        }
        case QMetaType::QPoint: {
            const QPoint point = value.toPoint();
            return QString::asprintf("@Point(%d %d)", point.x(), point.y());
        }
        default: {
            const bool isDate = value.metaType().id() == QMetaType::QDateTime;
            QByteArray bytes;
            {
                QDataStream stream(&bytes, QIODevice::WriteOnly);
                stream.setVersion(isDate ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
                stream << value;
            }
            return (isDate ? "@DateTime("_L1 : "@Variant("_L1) + QLatin1StringView(bytes) + u')';
        }
    }
}

// A value's text as it stands after "=": control characters, quotes and backslashes escaped,
// the rest in UTF-8 (or, in the byte notations, a byte per character with the high ones
// escaped), and the whole quoted when it holds ";", "," or "=" or starts or ends with a space.
void appendEscapedText(const QString& text, QByteArray& out) {
    const bool inUtf8 = !(text.startsWith("@ByteArray("_L1) || text.startsWith("@Variant("_L1) ||
                          text.startsWith("@DateTime("_L1));
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    const qsizetype start = out.size();
    bool quoted = false;
    // After "\x" or "\0", a hexadecimal digit would be read as part of the escape.
    bool escapeHexDigit = false;
    for (const QChar& character : text) {
        const char16_t code = character.unicode();
        if (code == u';' || code == u',' || code == u'=') quoted = true;
        if (escapeHexDigit && ((code >= u'0' && code <= u'9') || (code >= u'a' && code <= u'f') ||
                               (code >= u'A' && code <= u'F'))) {
            out += "\\x" + QByteArray::number(code, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (code) {
            case u'\0':
                out += "\\0";
                escapeHexDigit = true;
                break;
            case u'\a':
                out += "\\a";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            case u'\v':
                out += "\\v";
                break;
            case u'"':
            case u'\\':
                out += '\\';
                out += static_cast<char>(code);
                break;
            default:
                if (code <= 0x1F || (code >= 0x7F && !inUtf8)) {
                    out += "\\x" + QByteArray::number(code, 16);
                    escapeHexDigit = true;
                } else if (inUtf8) {
                    out += QByteArray(toUtf8(QStringView(&character, 1)));
                } else {
                    out += static_cast<char>(code);
                }
        }
    }
    if (quoted || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void appendValue(const QVariant& value, QByteArray& out) {
    const int type = value.metaType().id();
    // Texts separated by ", ", as QSettings reads a list back; an empty one as "@Invalid()".
    if (type == QMetaType::QStringList ||
        (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList items = value.toList();
        if (items.isEmpty()) {
            out += "@Invalid()";
            return;
        }
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i != 0) out += ", ";
            appendEscapedText(notation(items.at(i)), out);
        }
        return;
    }
    appendEscapedText(notation(value), out);
}

}  // namespace

std::unique_ptr<const QSettings> openSettings() {
    auto settings = std::make_unique<const QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                      QStringLiteral("kesto-wallet"),
                                                      QStringLiteral("kesto-wallet"));
    // Narrows what an older build left wider, even when nothing is written this time.
    const QString file = settings->fileName();
    createApplicationFolder(QFileInfo(file).absolutePath());
    createPrivateFile(file);
    return settings;
}

QString settingsFolder() {
    return QFileInfo(settingsFileName()).absolutePath();
}

bool storeSettings(const std::vector<SettingChange>& changes) {
    const QString file = settingsFileName();
    createApplicationFolder(QFileInfo(file).absolutePath());
    std::map<QString, QVariant> values;
    {
        // The file alone, without the fallbacks openSettings reads too, so that no key of
        // another file is copied into it.
        const QSettings stored(file, QSettings::IniFormat);
        // Written over, a file that couldn't be read would lose every key it holds.
        if (stored.status() == QSettings::AccessError) {
            qCDebug(lcModel) << "The settings file couldn't be read for a write";
            return false;
        }
        for (const QString& key : stored.allKeys()) values[key] = stored.value(key);
    }
    for (const SettingChange& change : changes) {
        if (change.value) {
            values[change.key] = *change.value;
        } else {
            values.erase(change.key);
        }
    }
    if (const std::optional<QString> failure = replaceFile(file, iniFileText(values))) {
        qCDebug(lcModel).noquote()
            << "The settings file couldn't be written:" << loggable(*failure);
        return false;
    }
    return true;
}

std::unique_ptr<SettingsLock> SettingsLock::claim() {
    const QString folder = settingsFolder();
    createPrivateFolder(folder);
    const QByteArray native =
        QFile::encodeName(QDir(folder).filePath(QStringLiteral("kesto-wallet.lock")));
    const int lock = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) {
        qCDebug(lcModel) << "The settings folder's lock couldn't be opened:" << errno;
        return std::unique_ptr<SettingsLock>(new SettingsLock(-1));
    }
    int locked = 0;
    do {
        locked = ::flock(lock, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(lock);
        if (error == EWOULDBLOCK) return nullptr;
        qCDebug(lcModel) << "The settings folder couldn't be locked:" << error;
        return std::unique_ptr<SettingsLock>(new SettingsLock(-1));
    }
    return std::unique_ptr<SettingsLock>(new SettingsLock(lock));
}

QByteArray iniFileText(const std::map<QString, QVariant>& values) {
    // Sections in order of name, "General" (the keys without a slash) first.
    std::map<QString, std::map<QString, QVariant>> sections;
    for (const auto& [key, value] : values) {
        const qsizetype slash = key.indexOf(u'/');
        if (slash < 0) {
            sections[QString()][key] = value;
        } else {
            sections[key.left(slash)][key.mid(slash + 1)] = value;
        }
    }
    QByteArray text;
    bool first = true;
    for (const auto& [name, keys] : sections) {
        QByteArray header;
        appendEscapedKey(name, header);
        if (header.isEmpty()) {
            header = "[General]";
        } else if (header.compare("general", Qt::CaseInsensitive) == 0) {
            header = "[%General]";
        } else {
            header = '[' + header + ']';
        }
        if (!first) text += '\n';
        first = false;
        text += header + '\n';
        for (const auto& [key, value] : keys) {
            appendEscapedKey(key, text);
            text += '=';
            appendValue(value, text);
            text += '\n';
        }
    }
    return text;
}

}  // namespace kesto
