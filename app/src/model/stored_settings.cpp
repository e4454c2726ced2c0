#include "model/stored_settings.h"

namespace kesto {

std::unique_ptr<QSettings> openSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("kesto-wallet"),
                                       QStringLiteral("kesto-wallet"));
}

bool syncSettings(QSettings& settings) {
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace kesto
