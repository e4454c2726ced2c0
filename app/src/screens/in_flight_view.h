#pragma once

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace kesto {

class AppModel;
class InFlightCardView;

// The transfers under way, one card each, redrawn from the model whenever what they show
// changes. Takes no room at all while nothing is under way.
class InFlightView : public QWidget {
    Q_OBJECT

  public:
    explicit InFlightView(AppModel& model, QWidget* parent = nullptr);

    // The cards shown, in order.
    const std::vector<InFlightCardView*>& cardViews() const { return views_; }

  private:
    void showCards();
    void chainCards();

    AppModel& model_;
    QVBoxLayout* layout_;
    std::vector<InFlightCardView*> views_;
};

}  // namespace kesto
