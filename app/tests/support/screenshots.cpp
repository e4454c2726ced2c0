#include "support/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <algorithm>

#include "support/appearance.h"

namespace {

QImage shown(QWidget& widget, kesto::Appearance appearance, const QString& name) {
    useAppearance(appearance);
    widget.show();
    // A window of its own is laid out by its size hint, which guesses at the height of wrapped
    // text; inside the main window a screen gets the height its width needs.
    if (widget.isWindow() && widget.hasHeightForWidth()) {
        widget.resize(widget.width(),
                      std::max(widget.height(), widget.heightForWidth(widget.width())));
    }
    QCoreApplication::processEvents();
    QImage image = grabbed(widget);
    const QString folder = qEnvironmentVariable("KESTO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        const char* suffix = appearance == kesto::Appearance::dark ? "-dark.png" : "-light.png";
        image.save(QDir(folder).filePath(name + QLatin1StringView(suffix)));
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
