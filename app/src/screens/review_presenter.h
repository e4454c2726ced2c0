#pragma once

#include <QObject>
#include <QPointer>

#include "screens/review_sheet.h"

class QWidget;

namespace kesto {

class AppModel;

// Shows the payment under review: while the model holds one, a review sheet for it stands
// window-modal over the window, one sheet per payment id. A payment with another id replaces
// the open sheet, and no payment closes it, once the sheet is not signing. However the user
// closes the sheet, the model then holds no payment under review.
class ReviewPresenter : public QObject {
    Q_OBJECT

  public:
    // `model` must outlive the presenter.
    ReviewPresenter(AppModel& model, QWidget* window);
    // Closes the open sheet, and then nothing is under review.
    ~ReviewPresenter() override;

    // The sheet on screen, or nothing.
    ReviewSheet* sheet() const { return sheet_; }

  private:
    void follow();
    void dismissed();
    void closeSheet();

    AppModel& model_;
    QPointer<QWidget> window_;
    QPointer<ReviewSheet> sheet_;
};

}  // namespace kesto
