/*
 * Keeps a listener's side of its links to broadcasters as a list of unowned pointers without
 * duplicates.
 */
#include "platform/framework/LListener.h"

#include <algorithm>

#include "platform/framework/LBroadcaster.h"

LListener::LListener() = default;

// The listening flag does carry over.
LListener::LListener(const LListener& inOriginal) : mIsListening(inOriginal.mIsListening) {}

LListener::~LListener() {
    std::vector<LBroadcaster*> broadcasters;
    // Emptied first, so that a call back into RemoveBroadcaster cannot disturb the loop below.
    broadcasters.swap(mBroadcasters);
    for (LBroadcaster* broadcaster : broadcasters) broadcaster->ForgetListener(this);
}

bool LListener::HasBroadcaster(const LBroadcaster* inBroadcaster) const {
    return std::find(mBroadcasters.begin(), mBroadcasters.end(), inBroadcaster) != mBroadcasters.end();
}

void LListener::AddBroadcaster(LBroadcaster* inBroadcaster) {
    if (!HasBroadcaster(inBroadcaster)) mBroadcasters.push_back(inBroadcaster);
}

void LListener::RemoveBroadcaster(LBroadcaster* inBroadcaster) {
    mBroadcasters.erase(std::remove(mBroadcasters.begin(), mBroadcasters.end(), inBroadcaster), mBroadcasters.end());
}
