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
    // Without a desktop, Qt names hicolor, the base theme that holds applications' icons only:
    // every lookup would parse its large index first, then fall back to Adwaita anyway.
    const QString named = QIcon::themeName();
    if (named.isEmpty() || named == QStringLiteral("hicolor")) QIcon::setThemeName(adwaita);
}

}  // namespace kesto
