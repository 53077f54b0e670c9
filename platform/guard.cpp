#include "platform/guard.h"

#include <cstdio>
#include <stdexcept>

namespace plat {
namespace {

ExceptionSink &sink() {
    static ExceptionSink s;
    return s;
}

void writeToStderr(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pinply: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "pinply: unknown error\n");
    }
}

} // namespace

void setExceptionSink(ExceptionSink s) {
    sink() = std::move(s);
}

void reportException(std::exception_ptr error) {
    if (!error) return;
    // The sink itself must not throw back into the guard that called it.
    try {
        if (sink()) {
            sink()(error);
            return;
        }
    } catch (...) {
        error = std::current_exception();
    }
    writeToStderr(error);
}

} // namespace plat
