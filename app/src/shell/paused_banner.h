#pragma once

#include "components/word_wrap_label.h"

namespace kesto {

class AppModel;

// The line across the top of the detail column while the bridge reports itself paused, with
// the bridge's reason; hidden otherwise. Follows the model's status.
class PausedBanner : public WordWrapLabel {
    Q_OBJECT

  public:
    explicit PausedBanner(AppModel& model, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showStatus();

    AppModel& model_;
};

}  // namespace kesto
