#include "screens/review_presenter.h"

#include <QWidget>

#include "model/app_model.h"
#include "screens/review_sheet.h"

namespace kesto {

ReviewPresenter::ReviewPresenter(AppModel& model, QWidget* window)
    : QObject(window), model_(model), window_(window) {
    connect(&model_, &AppModel::reviewChanged, this, &ReviewPresenter::follow);
    follow();
}

ReviewPresenter::~ReviewPresenter() {
    disconnect(&model_, nullptr, this, nullptr);
    if (sheet_) {
        closeSheet();
        model_.setReview(std::nullopt);
    }
}

void ReviewPresenter::follow() {
    const std::optional<PendingPayment>& review = model_.review();
    if (sheet_ && review && sheet_->payment().id == review->id) return;
    // A payment being signed goes on to broadcast whatever happens to its sheet (and a sweep
    // needs its session until then), so the sheet stays until its outcome shows.
    if (sheet_ && sheet_->signing()) return;
    closeSheet();
    if (!review) return;
    sheet_ = new ReviewSheet(model_, *review, window_);
    connect(sheet_, &QDialog::finished, this, &ReviewPresenter::dismissed);
    connect(sheet_, &ReviewSheet::signingEnded, this, &ReviewPresenter::follow);
    sheet_->open();
}

void ReviewPresenter::dismissed() {
    ReviewSheet* sheet = sheet_;
    sheet_ = nullptr;
    if (sheet) sheet->deleteLater();
    model_.setReview(std::nullopt);
}

void ReviewPresenter::closeSheet() {
    ReviewSheet* sheet = sheet_;
    sheet_ = nullptr;
    if (!sheet) return;
    disconnect(sheet, nullptr, this, nullptr);
    sheet->done(QDialog::Rejected);
    sheet->deleteLater();
}

}  // namespace kesto
