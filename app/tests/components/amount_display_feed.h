#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "services/amount_display.h"
#include "support/test_clock.h"

namespace kesto::test {

// What a screen does for its amount widgets, in place of the model: holds the unit and the
// price, hands every widget it made a new amount display when one of them changes, and takes
// the unit a widget asks for.
class AmountDisplayFeed {
  public:
    AmountDisplayFeed() {
        display_.clock = clock.function();
        display_.priceSource = QStringLiteral("explorer.example");
    }

    const AmountDisplay& display() const { return display_; }

    // A `Widget` built with the display of now and its other arguments, that follows the feed.
    template <class Widget, class... Arguments>
    std::unique_ptr<Widget> make(Arguments&&... arguments) {
        auto widget = std::make_unique<Widget>(display_, std::forward<Arguments>(arguments)...);
        QPointer<Widget> held(widget.get());
        widgets_.push_back([held](const AmountDisplay& display) {
            if (held) held->setAmountDisplay(display);
        });
        if constexpr (requires { &Widget::unitChosen; }) {
            QObject::connect(widget.get(), &Widget::unitChosen, widget.get(),
                             [this](AmountUnit unit) { setUnit(unit); });
        }
        return widget;
    }

    // Each hands the widgets a new display when the value changed, as the model signals.
    void setUnit(AmountUnit unit) { change(display_.unit, unit); }
    void setPrice(std::optional<LTCPrice> price) { change(display_.price, std::move(price)); }
    void setUsdReady(bool ready) { change(display_.usdReady, ready); }
    void setTestCoins(bool testCoins) { change(display_.testCoins, testCoins); }

    // A dollar price fetched `ageSeconds` ago by the feed's clock.
    LTCPrice priceAged(quint64 usdCents, qint64 ageSeconds) const {
        return {usdCents, clock.now().addSecs(-ageSeconds)};
    }

    // Moves without handing anything over: what a display reads of the clock is read anew.
    TestClock clock;

  private:
    template <class T>
    void change(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        for (const auto& widget : widgets_) widget(display_);
    }

    AmountDisplay display_;
    std::vector<std::function<void(const AmountDisplay&)>> widgets_;
};

}  // namespace kesto::test
