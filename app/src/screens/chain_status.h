#pragma once

#include <QString>
#include <QWidget>

#include "components/live_label.h"
#include "components/palette.h"

class QLabel;

namespace kesto {

class AppModel;
class StatusDot;
class SymbolImage;

// The block under the sidebar: whether the bridge is reached, whether its Litecoin node has
// caught up, and the newest block of each chain. Follows the model's connection error and
// bridge status.
class ChainStatus : public QWidget {
    Q_OBJECT

  public:
    struct State {
        DynamicColor colour;
        QString word;
    };

    explicit ChainStatus(AppModel& model, QWidget* parent = nullptr);

    // The colour and word of the model's connection as it is now.
    static State stateOf(const AppModel& model);

    StatusDot* dot() const { return dot_; }
    QLabel* wordLabel() const { return word_; }
    SymbolImage* errorSymbol() const { return errorSymbol_; }
    QLabel* errorLabel() const { return error_; }
    QLabel* litecoinLine() const { return litecoin_; }
    QLabel* kestoLine() const { return kesto_; }
    QLabel* connectingLine() const { return connecting_; }

  private:
    void redraw();

    AppModel& model_;
    QWidget* stateRow_;
    StatusDot* dot_;
    LiveLabel* word_;
    QWidget* errorRow_;
    SymbolImage* errorSymbol_;
    QLabel* error_;
    QLabel* litecoin_;
    QLabel* kesto_;
    QLabel* connecting_;
};

}  // namespace kesto
