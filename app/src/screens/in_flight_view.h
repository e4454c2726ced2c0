#pragma once

#include <QWidget>

#include <vector>

#include "components/keyed_rows.h"
#include "screens/in_flight_card_view.h"

namespace kesto {

class AppModel;

// The transfers under way, one card each, redrawn from the model whenever what they show
// changes. Takes no room at all while nothing is under way.
class InFlightView : public QWidget {
    Q_OBJECT

  public:
    explicit InFlightView(AppModel& model, QWidget* parent = nullptr);

    // The cards shown, in order.
    std::vector<InFlightCardView*> cardViews() const { return column_->rows(); }
    const KeyedRows<InFlightCardView>& column() const { return *column_; }

  private:
    void showCards();

    AppModel& model_;
    KeyedRows<InFlightCardView>* column_;
};

}  // namespace kesto
