#include "support/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include "support/appearance.h"

namespace {

QImage shown(QWidget& widget, kesto::Appearance appearance, const QString& name) {
    useAppearance(appearance);
    widget.show();
    QCoreApplication::processEvents();
    QImage image = grabbed(widget);
    const QString folder = qEnvironmentVariable("KESTO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        const char* suffix = appearance == kesto::Appearance::dark ? "-dark.png" : "-light.png";
        image.save(QDir(folder).filePath(name + QLatin1String(suffix)));
    }
    return image;
}

}  // namespace

Screenshots takeScreenshots(QWidget& widget, const QString& name) {
    Screenshots shots;
    shots.light = shown(widget, kesto::Appearance::light, name);
    shots.dark = shown(widget, kesto::Appearance::dark, name);
    useAppearance(kesto::Appearance::light);
    return shots;
}
