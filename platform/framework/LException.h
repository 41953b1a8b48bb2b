#pragma once

// The exception that framework code and threads throw: it carries a platform error code
// (such as eofErr or fnfErr) or a four-character code, which callers catch and test.

#include <exception>

#include "platform/toolbox/Types.h"

class LException : public std::exception {
public:
    explicit LException(ExceptionCode inErrorCode) : mErrorCode(inErrorCode) {}

    ExceptionCode GetErrorCode() const { return mErrorCode; }
    const char* what() const noexcept override;

private:
    ExceptionCode mErrorCode;
    mutable char mText[48] = {};  // filled by what(), so throwing never allocates
};

[[noreturn]] void ThrowOSErr(ExceptionCode inErrorCode);

inline void ThrowIfOSErr(ExceptionCode inErrorCode) {
    if (inErrorCode != noErr) ThrowOSErr(inErrorCode);
}

template <typename T>
inline T* ThrowIfNil(T* inPointer, ExceptionCode inErrorCode = memFullErr) {
    if (inPointer == nullptr) ThrowOSErr(inErrorCode);
    return inPointer;
}
