#pragma once

#include <QImage>
#include <QString>

class QWidget;

// What `widget` shows in the light and then in the dark appearance, laid out and painted as on
// screen. When KESTO_SCREENSHOT_DIR names a folder (scripts/screenshots sets it), each picture
// is also written there as "<name>-light.png" and "<name>-dark.png". Leaves the light
// appearance on.
struct Screenshots {
    QImage light;
    QImage dark;
};
Screenshots takeScreenshots(QWidget& widget, const QString& name);
