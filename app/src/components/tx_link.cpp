#include "components/tx_link.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>

#include "components/accessible_widget.h"
#include "components/palette.h"
#include "components/text_style.h"
#include "services/explorer.h"

namespace kesto {
namespace {

// A link to a screen reader, named as it shows unless its owner names it, with the id as it
// shows as its description then: the whole id, 64 digits read one by one, is only its tooltip.
// Its press opens the page as a click does. A reader may still ask while the
// link is being deleted: it then says nothing, offers nothing and does nothing.
class AccessibleTxLink : public LiveAccessibleWidget {
  public:
    explicit AccessibleTxLink(TxLink* link) : LiveAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return QString();
        if (kind == QAccessible::Name) {
            const QString given = link()->accessibleName();
            return given.isEmpty() ? link()->shortened() : given;
        }
        if (kind == QAccessible::Description) {
            return link()->accessibleName().isEmpty() ? QString() : link()->shortened();
        }
        if (kind == QAccessible::Value) return link()->url()->toString();
        return LiveAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        if (!isValid()) return goneState();
        QAccessible::State shown = LiveAccessibleWidget::state();
        shown.linked = true;
        return shown;
    }

    QStringList actionNames() const override {
        if (!isValid()) return {};
        return QStringList{pressAction()} + LiveAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (!isValid()) return;
        if (action == pressAction()) {
            link()->activate();
            return;
        }
        LiveAccessibleWidget::doAction(action);
    }

  private:
    TxLink* link() const { return static_cast<TxLink*>(widget()); }
};

QAccessibleInterface* accessibleTxLink(const QString& className, QObject* object) {
    if (className != QLatin1StringView(TxLink::staticMetaObject.className())) return nullptr;
    auto* link = qobject_cast<TxLink*>(object);
    // An id without a page stays a plain label.
    return link == nullptr || !link->url() ? nullptr : new AccessibleTxLink(link);
}

}  // namespace

TxLink::TxLink(const QString& txid, Network network, const QUrl& server, QWidget* parent)
    : QLabel(parent),
      url_(pageUrl(txid, network, server, explorerUrl())),
      shortened_(txid.left(10) + u'…' + txid.right(6)) {
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleTxLink), true);
    Q_UNUSED(factoryInstalled);
    setFont(styledFont(TextStyle::callout, Palette::mono()));
    setToolTip(txid);
    if (url_) {
        setTextFormat(Qt::RichText);
        setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(this, &QLabel::linkActivated, this, &TxLink::open);
    } else {
        setTextFormat(Qt::PlainText);
    }
    showText();
}

void TxLink::showText() {
    if (!url_) {
        setText(shortened_);
        return;
    }
    // The link's colour is written into the text: a rich text label keeps the colour of the
    // palette it was parsed under.
    setText(QStringLiteral("<a href=\"%1\" style=\"color: %2\">%3</a>")
                .arg(url_->toString(QUrl::FullyEncoded).toHtmlEscaped(),
                     Palette::link.on(*this).name(), shortened_.toHtmlEscaped()));
}

void TxLink::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) showText();
}

void TxLink::activate() const {
    if (url_) open();
}

void TxLink::open() const {
    QDesktopServices::openUrl(*url_);
}

void TxLink::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    // Reached by Tab or Shift+Tab, the link itself takes the focus, so that it shows and Return
    // opens it. Looked for from the start of a text with nothing chosen, the one link is found
    // from either side.
    if (url_ &&
        (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)) {
        setSelection(0, 0);
        QLabel::focusNextPrevChild(true);
    }
}

bool TxLink::focusNextPrevChild(bool next) {
    // The text holds one link: from it, Tab and Shift+Tab go on to the neighbours. The label's
    // own stepping from link to link finds the same link again going back, and keeps the focus.
    if (url_ && hasFocus()) return QWidget::focusNextPrevChild(next);
    return QLabel::focusNextPrevChild(next);
}

void TxLink::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (url_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        open();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

std::optional<QUrl> TxLink::pageUrl(const QString& txid, Network network, const QUrl& server,
                                    const QUrl& explorer) {
    if (txid.isEmpty()) return std::nullopt;
    QUrl page;
    switch (network) {
        case Network::kesto:
            page = server;
            if (!page.path().endsWith(u'/')) page.setPath(page.path() + u'/');
            page.setFragment(QStringLiteral("/tx/") + txid, QUrl::StrictMode);
            break;
        case Network::litecoin: {
            QString base = explorer.toString();
            while (base.endsWith(u'/')) base.chop(1);
            page = QUrl(base + QStringLiteral("/tx/") + txid, QUrl::StrictMode);
            break;
        }
    }
    if (!page.isValid() || page.isRelative()) return std::nullopt;
    return page;
}

}  // namespace kesto
