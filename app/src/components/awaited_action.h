#pragma once

#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include <qcoro/qcorotask.h>

#include "services/user_error.h"

namespace kesto {

// Failures of a user's action that carry no sentence for the user. Off unless asked for
// (QT_LOGGING_RULES="kesto.components.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcComponents)

// How a widget shows an action it awaits. Each step is optional but `showFailure`.
// Every member has an initializer, so that g++ takes a designated list that leaves some out.
struct ActionSteps {
    // Before the work starts: holds the form, clears the last result.
    std::function<void()> begin{};
    // Shows the sentence of a failure the work threw.
    std::function<void(const QString&)> showFailure{};
    // Last, once the outcome is shown: releases the form.
    std::function<void()> end{};
    // The sentence of a failure the work threw; never throws. By default `failureSentence`,
    // anything unexpected logged to the components' category; a view that must learn more of a
    // failure than its sentence looks at it here and returns that sentence all the same.
    std::function<QString(std::exception_ptr)> describe = [](std::exception_ptr failure) {
        return failureSentence(std::move(failure), lcComponents());
    };
    // Once requested, the outcome is dropped as if the widget were gone.
    std::stop_token stop{};
};

// Awaits the task `start` returns on behalf of `widget`: `steps.begin` first, then, once the task
// ends and unless `widget` is gone or `steps.stop` requested, `onSuccess` with what the task
// returned (nothing for a void task) or `steps.showFailure` with the sentence of what it threw,
// and `steps.end`. Nothing of `widget` is touched once it is gone; `start` is called at once.
// The control of `widget` that had the keyboard gets it back at the end when the wait moved it
// on (a control disabled or hidden while it has the focus hands it to the next), so that the
// user is where they acted.
template <typename Start, typename OnSuccess>
QCoro::Task<> awaitAction(QWidget& widget, Start start, OnSuccess onSuccess, ActionSteps steps) {
    using Value = typename std::invoke_result_t<Start&>::value_type;
    constexpr bool returnsNothing = std::is_void_v<Value>;
    const QPointer<QWidget> self(&widget);
    QWidget* focused = widget.window()->focusWidget();
    const QPointer<QWidget> actedOn(widget.isAncestorOf(focused) ? focused : nullptr);
    if (steps.begin) steps.begin();
    // Where the begin put the keyboard; if the user moves it on from there, it stays theirs.
    const QPointer<QWidget> handedTo(widget.window()->focusWidget());
    std::optional<std::conditional_t<returnsNothing, std::monostate, Value>> value;
    std::optional<QString> failure;
    try {
        if constexpr (returnsNothing) {
            co_await start();
            value.emplace();
        } else {
            value = co_await start();
        }
    } catch (...) {
        failure = steps.describe(std::current_exception());
    }
    if (!self || steps.stop.stop_requested()) co_return;
    if (failure) {
        steps.showFailure(*failure);
    } else if constexpr (returnsNothing) {
        onSuccess();
    } else {
        onSuccess(std::move(*value));
    }
    // Showing the outcome may have closed the widget.
    if (self && steps.end) steps.end();
    if (self && actedOn && actedOn->isVisible() && actedOn->isEnabled()) {
        QWidget* now = actedOn->window()->focusWidget();
        if (now != actedOn.data() && (now == nullptr || now == handedTo.data()))
            actedOn->setFocus();
    }
}

}  // namespace kesto
