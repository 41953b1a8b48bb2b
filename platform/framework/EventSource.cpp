/*
 * Wakes the waiting source, and forgets a source destroyed while still registered.
 */
#include "platform/framework/EventSource.h"

EventSource* EventSource::sWaiting = nullptr;

EventSource::~EventSource() {
    if (sWaiting == this) sWaiting = nullptr;
}

void EventSource::WakeMainThread() {
    if (sWaiting != nullptr) sWaiting->Wake();
}
