#pragma once

#include <QWidget>

#include <optional>

#include "components/action_result.h"

class QLabel;

namespace kesto {

class SymbolImage;

// The line that reports the last action of a form: a tick and the sentence on success, a
// warning sign and the sentence on failure, nothing at all (and no room) without a result.
// To assistive technology the line is an alert named by its sentence, said as it appears.
class ResultLine : public QWidget {
    Q_OBJECT

  public:
    explicit ResultLine(QWidget* parent = nullptr);

    const std::optional<ActionResult>& result() const { return result_; }
    void setResult(std::optional<ActionResult> result);

    // The message as shown, selectable.
    QLabel* messageLabel() const { return message_; }

  private:
    std::optional<ActionResult> result_;
    SymbolImage* symbol_;
    QLabel* message_;
};

}  // namespace kesto
