#include "screens/in_flight_view.h"

#include <QDateTime>
#include <QHash>
#include <QVBoxLayout>

#include "components/view_style.h"
#include "model/app_model.h"
#include "screens/in_flight_card_view.h"
#include "screens/in_flight_cards.h"

namespace kesto {

InFlightView::InFlightView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), layout_(new QVBoxLayout(this)) {
    setAccessibleName(QStringLiteral("In progress"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(10);

    for (const auto changed :
         {&AppModel::infoChanged, &AppModel::statusChanged, &AppModel::depositsChanged,
          &AppModel::withdrawalsChanged, &AppModel::outgoingChanged, &AppModel::unitChanged,
          &AppModel::priceChanged, &AppModel::usdReadyChanged}) {
        connect(&model_, changed, this, &InFlightView::showCards);
    }
    showCards();
}

void InFlightView::showCards() {
    std::vector<InFlightCard> cards = inFlightCards(model_, QDateTime::currentDateTimeUtc());

    // A refresh mostly brings the same cards again: each keeps its view, and only a card
    // whose texts changed is laid out anew.
    QMultiHash<QString, InFlightCardView*> shown;
    for (InFlightCardView* view : views_) shown.insert(view->card().id, view);
    std::vector<InFlightCardView*> views;
    views.reserve(cards.size());
    for (InFlightCard& card : cards) {
        InFlightCardView* view = shown.take(card.id);
        if (view == nullptr) {
            view = new InFlightCardView(std::move(card), this);
        } else if (!(view->card() == card)) {
            view->setCard(std::move(card));
        }
        views.push_back(view);
    }
    for (InFlightCardView* gone : shown) retire(gone);

    if (views != views_) {
        while (QLayoutItem* item = layout_->takeAt(0)) delete item;
        for (InFlightCardView* view : views) layout_->addWidget(view);
        views_ = std::move(views);
        chainCards();
    }
    // Shown again only inside a screen: on its own the view is a window, which its owner shows.
    if (views_.empty()) {
        hide();
    } else if (isHidden() && parentWidget() != nullptr) {
        show();
    }
}

void InFlightView::chainCards() {
    // A card made after the screen joins the window's focus chain at its end, out of Tab's way
    // through the screen: the cards go right after the view itself, which stands in the chain
    // where it shows. Only a control that takes the focus can be placed so, for a moment.
    const Qt::FocusPolicy own = focusPolicy();
    setFocusPolicy(Qt::TabFocus);
    QWidget* before = this;
    for (InFlightCardView* view : views_) {
        setTabOrder(before, view);
        before = view;
    }
    setFocusPolicy(own);
}

}  // namespace kesto
