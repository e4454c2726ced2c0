/*
 * Gives a test program its own XDG folders under one home and can put a stored wallet there. The
 * folders must be redirected before the settings or the vault are first used, and so before
 * holdWallet, which writes through both.
 */
#include "support/private_home.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

#include "model/stored_settings.h"
#include "services/vault/key_vault.h"

namespace kesto::test {

namespace {

constexpr const char* folderVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                           "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};

}  // namespace

void usePrivateFolders(const QString& home) {
    for (const char* variable : folderVariables) {
        // The variable's name doubles as the folder's: a home of /tmp/h gives
        // XDG_DATA_HOME=/tmp/h/XDG_DATA_HOME.
        qputenv(variable, QByteArray(home.toUtf8() + '/' + variable));
    }
}

void emptyPrivateFolders(const QString& home) {
    for (const char* variable : folderVariables) {
        QDir(home + u'/' + QLatin1StringView(variable)).removeRecursively();
    }
}

bool holdWallet(const QString& address, const QString& server) {
    std::vector<SettingChange> changes{{QStringLiteral("address"), QVariant(address)}};
    if (!server.isEmpty()) changes.push_back({QStringLiteral("server"), QVariant(server)});
    if (!storeSettings(changes)) return false;
    // Opening a file for writing doesn't create its parent folders.
    QDir().mkpath(QFileInfo(walletKeyURL()).absolutePath());
    QFile key(walletKeyURL());
    return key.open(QIODevice::WriteOnly) && key.write(QByteArray(125, '\x01')) == 125;
}

}  // namespace kesto::test
