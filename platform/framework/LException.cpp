/*
 * Builds the exception's text on the first what() call and throws platform codes as LException.
 */
#include "platform/framework/LException.h"

#include <cstdio>

const char* LException::what() const noexcept {
    if (mText[0] == 0) std::snprintf(mText, sizeof(mText), "platform error %d", int(mErrorCode));
    return mText;
}

void ThrowOSErr(ExceptionCode inErrorCode) { throw LException(inErrorCode); }
