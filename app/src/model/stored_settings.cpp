#include "model/stored_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "model/model_log.h"
#include "services/atomic_file.h"
#include "services/bridge/api.h"
#include "services/log_text.h"
#include "services/private_files.h"

namespace kesto {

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

// Whether the file at `path` holds `values` and nothing else, read by a QSettings that never
// held it: one that wrote it would answer from what it meant to write.
bool holdsExactly(const QString& path, const std::map<QString, QVariant>& values) {
    const QSettings written(path, QSettings::IniFormat);
    if (written.status() != QSettings::NoError) return false;
    const QStringList keys = written.allKeys();
    if (static_cast<std::size_t>(keys.size()) != values.size()) return false;
    return std::all_of(keys.begin(), keys.end(), [&](const QString& key) {
        const auto value = values.find(key);
        if (value == values.end()) return false;
        // A value of another type than QSettings reads back (a number, an empty list) is the
        // same when its text is.
        const QVariant read = written.value(key);
        return read == value->second || read.toString() == value->second.toString();
    });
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
    // QSettings writes the new version beside the file, and the checked writer puts it in
    // place once it is whole.
    ReplacementFile replacement(file);
    const auto fail = [](const QString& why) {
        qCDebug(lcModel).noquote() << "The settings file couldn't be written:" << loggable(why);
        return false;
    };
    if (replacement.failure()) return fail(*replacement.failure());
    {
        QSettings written(replacement.temporaryPath(), QSettings::IniFormat);
        for (const auto& [key, value] : values) written.setValue(key, value);
        written.sync();
        if (written.status() != QSettings::NoError) {
            return fail(QStringLiteral("QSettings couldn't save it"));
        }
    }
    // QSaveFile (Qt 6.4), which QSettings saves through, reports a write that a full disk cut
    // short as a success: only a file that reads back whole goes in place.
    if (const std::optional<QString> failure = replacement.rename()) return fail(*failure);
    if (!holdsExactly(replacement.temporaryPath(), values)) {
        return fail(QStringLiteral("what was saved doesn't read back whole"));
    }
    if (const std::optional<QString> failure = replacement.commit()) return fail(*failure);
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

}  // namespace kesto
