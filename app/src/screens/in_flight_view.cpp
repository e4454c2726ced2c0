#include "screens/in_flight_view.h"

#include <QDateTime>
#include <QVBoxLayout>

#include "model/app_model.h"
#include "screens/in_flight_card_view.h"
#include "screens/in_flight_cards.h"

namespace kesto {

InFlightView::InFlightView(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      column_(new KeyedRows<InFlightCardView>(10, RowColumn::Dividers::none,
                                              RowColumn::Making::everyRow, this)) {
    setAccessibleName(QStringLiteral("In progress"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(column_);

    for (const auto changed :
         {&AppModel::infoChanged, &AppModel::statusChanged, &AppModel::depositsChanged,
          &AppModel::withdrawalsChanged, &AppModel::outgoingChanged, &AppModel::unitChanged,
          &AppModel::priceChanged, &AppModel::usdReadyChanged}) {
        connect(&model_, changed, this, &InFlightView::showCards);
    }
    showCards();
}

void InFlightView::showCards() {
    // A refresh mostly brings the same cards again: each keeps its view, and only a card
    // whose texts changed is laid out anew.
    column_->show(
        inFlightCards(model_, QDateTime::currentDateTimeUtc()),
        [](const InFlightCard& card) { return card.id; },
        [this](const InFlightCard& card) { return new InFlightCardView(card, column_); },
        [](InFlightCardView& view, const InFlightCard& card) {
            if (!(view.card() == card)) view.setCard(card);
        });
    // Shown again only inside a screen: on its own the view is a window, which its owner shows.
    if (column_->rows().empty()) {
        hide();
    } else if (isHidden() && parentWidget() != nullptr) {
        show();
    }
}

}  // namespace kesto
