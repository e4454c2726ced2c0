/*
 * Appends each URL as it comes, keeping order and repeats.
 */
#include "url_recorder.h"

void UrlRecorder::open(const QUrl& url) {
    opened.push_back(url);
}
