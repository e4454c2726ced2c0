#include "components/icon_theme.h"

#include <QIcon>
#include <QStandardPaths>
#include <QStringList>

namespace kesto {

void useIconTheme() {
    const QString adwaita = QStringLiteral("Adwaita");
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList installed =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    for (const QString& folder : installed) {
        if (!paths.contains(folder)) paths.append(folder);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(adwaita);
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(adwaita);
}

}  // namespace kesto
