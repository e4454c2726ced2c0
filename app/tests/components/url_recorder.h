#pragma once

#include <QObject>
#include <QUrl>

#include <vector>

// Stands in for the browser: records every URL the program asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT

  public:
    std::vector<QUrl> opened;

  public slots:
    void open(const QUrl& url);
};
