#include "model/stored_settings.h"

#include <QFileInfo>

#include "services/private_files.h"

namespace kesto {

std::unique_ptr<QSettings> openSettings() {
    auto settings =
        std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                    QStringLiteral("kesto-wallet"), QStringLiteral("kesto-wallet"));
    // QSettings would make a missing folder 0755 and a missing file 0644; it writes each new
    // version beside the file and renames it over, taking the file's mode from the start.
    const QString file = settings->fileName();
    createApplicationFolder(QFileInfo(file).absolutePath());
    createPrivateFile(file);
    return settings;
}

bool syncSettings(QSettings& settings) {
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace kesto
