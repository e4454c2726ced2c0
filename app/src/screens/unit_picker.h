#pragma once

#include <QWidget>

#include <array>

namespace kesto {

class AppModel;
class UnitSegment;

// The chooser of the unit amounts are shown and typed in: LTC, litoshis and USD side by side,
// the chosen one filled. USD can't be chosen while no usable dollar price is held.
class UnitPicker : public QWidget {
    Q_OBJECT

  public:
    explicit UnitPicker(AppModel& model, QWidget* parent = nullptr);

    // The segments in the order LTC, litoshis, USD.
    const std::array<UnitSegment*, 3>& segments() const { return segments_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showModel();

    AppModel& model_;
    std::array<UnitSegment*, 3> segments_{};
};

}  // namespace kesto
