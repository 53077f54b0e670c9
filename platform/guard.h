#pragma once
// Every place where Qt calls into our code (a timer's tick, a connected
// lambda, a queued call, an event handler) runs the handler through a guard:
// an exception must never unwind through Qt's own frames. The guard hands
// what it caught to one sink, the application's standard error display,
// which the program installs at start.
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace plat {

using ExceptionSink = std::function<void(std::exception_ptr)>;

// Installs the sink (the standard error display); an empty sink restores
// the fallback, which writes the message to standard error.
void setExceptionSink(ExceptionSink sink);

// Hands an exception to the sink.
void reportException(std::exception_ptr error);

// Runs `handler`; an exception that leaves it goes to the sink. False when
// the handler did not finish.
template <class F> bool guarded(F &&handler) noexcept {
    try {
        std::forward<F>(handler)();
        return true;
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

// A guarded callable for connect() and queued calls. The handler takes the
// signal's arguments, or none of them.
template <class F> auto guard(F handler) {
    return [handler = std::move(handler)](auto &&...args) mutable {
        guarded([&] {
            if constexpr (std::is_invocable_v<F &, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        });
    };
}

} // namespace plat
