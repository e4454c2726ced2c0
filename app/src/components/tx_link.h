#pragma once

#include <QLabel>
#include <QString>
#include <QUrl>

#include <optional>

#include "services/network.h"

namespace kesto {

// A transaction id, shortened to its first 10 and last 6 characters, as a link to the
// transaction's page; the whole id shows in its tooltip. An id that forms no URL shows as text.
class TxLink : public QLabel {
    Q_OBJECT

  public:
    // `server` is the bridge server, whose own site shows KESTO transactions.
    TxLink(const QString& txid, Network network, const QUrl& server, QWidget* parent = nullptr);

    // The page of `txid`: on Litecoin the explorer's "/tx/" page, on KESTO the bridge's site
    // with the transaction's route in the fragment. Nothing when no valid URL forms.
    static std::optional<QUrl> pageUrl(const QString& txid, Network network, const QUrl& server,
                                       const QUrl& explorer);

    const std::optional<QUrl>& url() const { return url_; }
    // The id as shown: its first 10 and last 6 characters.
    const QString& shortened() const { return shortened_; }
    // Opens the page, as a click on the link does; nothing without one.
    void activate() const;

  protected:
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void open() const;
    void showText();

    std::optional<QUrl> url_;
    QString shortened_;
};

}  // namespace kesto
