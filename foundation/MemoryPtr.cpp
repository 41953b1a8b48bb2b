#include "foundation/MemoryPtr.h"

#include <cstdlib>

#include "platform/framework/LException.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Memory.h"

namespace {

// Every block has four spare bytes beyond its size, so that code may put a terminator
// after the data without growing it.
constexpr long kSlack = 4;

}  // namespace

MemoryPtr::MemoryPtr(long inSize, bool inThrow) {
    if (SetSize(inSize) != inSize && inThrow) ThrowOSErr(mFulErr);
}

MemoryPtr::~MemoryPtr() {
    if (mOwner) std::free(mPtr);
}

long MemoryPtr::SetSize(long inSize) {
    if (!mOwner) {
        DebugMessage("MemoryPtr::SetSize() - not owner\r");
        SysBeep(1);
        return mSize;
    }
    if (inSize == 0) {
        std::free(mPtr);
        mPtr = nullptr;
        mSize = 0;
        return 0;
    }
    if (inSize < 0) return mSize;
    void* block = PlatformReallocBlock(mPtr, size_t(inSize) + kSlack);
    if (block == nullptr) return mSize;  // the old block stays as it was
    mPtr = static_cast<char*>(block);
    mSize = inSize;
    return mSize;
}

char* MemoryPtr::Detach() {
    mOwner = false;
    return mPtr;
}

TempMemoryPtr::TempMemoryPtr(long inSize) : MemoryPtr(0, false) {
    long trySize = inSize;
    while (trySize > 0) {
        if (SetSize(trySize) == trySize) break;
        if (trySize / 2 < 256) break;
        trySize /= 2;
    }
}
