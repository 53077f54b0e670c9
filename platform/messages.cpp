// The event pump for long loops.
#include "platform/messages.h"

#include <QCoreApplication>
#include <ctime>

namespace plat {

int64_t coarseNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

void MessagePump::processNow() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

} // namespace plat
