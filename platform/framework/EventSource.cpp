#include "platform/framework/EventSource.h"

EventSource::~EventSource() = default;
