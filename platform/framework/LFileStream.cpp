/*
 * Reads and writes a file's data through a POSIX descriptor. The position lives in mMarker, not in
 * the descriptor, and is handed to pread and pwrite as an offset. Creating, opening and setting
 * the length throw on failure, while PutBytes and GetBytes return the error and put the number of
 * bytes moved in ioByteCount.
 */
#include "platform/framework/LFileStream.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/files/Files.h"
#include "platform/framework/LException.h"

LFileStream::LFileStream() = default;

LFileStream::LFileStream(const FSSpec& inFileSpec) : mFileSpec(inFileSpec) {}

LFileStream::~LFileStream() { CloseDataFork(); }

void LFileStream::AdoptDescriptor(int inFD) {
    CloseDataFork();
    mFD = inFD;
    mMarker = 0;
}

void LFileStream::CreateNewDataFile(OSType inCreator, OSType inFileType, ScriptCode inScript) {
    ThrowIfOSErr(FSpCreate(&mFileSpec, inCreator, inFileType, inScript));
}

void LFileStream::OpenDataFork(SInt16 inPrivileges) {
    if (mFD >= 0) ThrowOSErr(opWrErr);
    int flags = O_CLOEXEC;
    switch (inPrivileges) {
        case fsRdPerm: flags |= O_RDONLY; break;
        case fsWrPerm: flags |= O_WRONLY; break;
        default: flags |= O_RDWR; break;
    }
    const int fd = open(mFileSpec.GetPath().c_str(), flags);
    if (fd < 0) {
        // Saved first, because the probe below makes calls of its own that may overwrite errno.
        const int failure = errno;
        FSSpec probe;
        const OSErr missing = FSMakeFSSpec(mFileSpec.GetPath(), &probe);
        ThrowOSErr(missing != noErr ? missing : OSErrFromErrno(failure));
    }
    struct stat info {};
    // open succeeds on a folder when only reading is asked for, so the type is checked here. The
    // descriptor is not yet in mFD, so it must be closed by hand before the throw.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        ThrowOSErr(bdNamErr);  // a folder has no data to stream
    }
    mFD = fd;
    mMarker = 0;
}

void LFileStream::CloseDataFork() {
    if (mFD >= 0) {
        close(mFD);
        mFD = -1;
    }
    mMarker = 0;
}

SInt64 LFileStream::GetLength() const {
    struct stat info {};
    if (mFD < 0 || fstat(mFD, &info) != 0) return 0;
    return SInt64(info.st_size);
}

void LFileStream::SetLength(SInt64 inLength) {
    if (mFD < 0) ThrowOSErr(fnOpnErr);
    if (ftruncate(mFD, std::max<SInt64>(inLength, 0)) != 0) ThrowOSErr(OSErrFromErrno(errno));
    // Shrinking pulls the marker back to the new end: from 100 to 40 when the length becomes 40.
    // Growing leaves it alone.
    if (mMarker > inLength) mMarker = std::max<SInt64>(inLength, 0);
}

ExceptionCode LFileStream::PutBytes(const void* inBuffer, SInt64& ioByteCount) {
    if (mFD < 0 || ioByteCount < 0) {
        ioByteCount = 0;
        return mFD < 0 ? fnOpnErr : paramErr;
    }
    const auto* bytes = static_cast<const char*>(inBuffer);
    SInt64 done = 0;
    ExceptionCode err = noErr;
    while (done < ioByteCount) {
        // pwrite may take fewer bytes than asked. If 4 of 10 are written, the next turn sends the
        // other 6 from bytes + 4 to mMarker + 4.
        const ssize_t written = pwrite(mFD, bytes + done, size_t(ioByteCount - done), off_t(mMarker + done));
        if (written < 0) {
            if (errno == EINTR) continue;
            err = OSErrFromErrno(errno);
            break;
        }
        done += written;
    }
    // Also reached after an error, so the marker stands just past the bytes that were written.
    mMarker += done;
    ioByteCount = done;
    return err;
}

ExceptionCode LFileStream::GetBytes(void* outBuffer, SInt64& ioByteCount) {
    if (mFD < 0 || ioByteCount < 0) {
        ioByteCount = 0;
        return mFD < 0 ? fnOpnErr : paramErr;
    }
    auto* bytes = static_cast<char*>(outBuffer);
    SInt64 done = 0;
    ExceptionCode err = noErr;
    while (done < ioByteCount) {
        const ssize_t count = pread(mFD, bytes + done, size_t(ioByteCount - done), off_t(mMarker + done));
        if (count < 0) {
            if (errno == EINTR) continue;
            err = OSErrFromErrno(errno);
            break;
        }
        if (count == 0) {
            // Bytes read before the end still count: asking for 100 with 30 left gives 30 and
            // eofErr. A request for 0 bytes skips the loop and answers noErr, even at the end.
            err = eofErr;
            break;
        }
        done += count;
    }
    mMarker += done;
    ioByteCount = done;
    return err;
}
