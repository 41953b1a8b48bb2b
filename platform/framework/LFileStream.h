#pragma once

// A stream over the data of a file. Reading past the end answers eofErr; opening a file
// that is not there throws fnfErr (dirNFErr when its folder is missing too).

#include "platform/files/FSSpec.h"
#include "platform/framework/LStream.h"

class LFileStream : public LStream {
public:
    explicit LFileStream(const FSSpec& inFileSpec);
    ~LFileStream() override;

    const FSSpec& GetSpecifier() const { return mFileSpec; }

    // Creates the file (dupFNErr when it exists) without opening it.
    void CreateNewDataFile(OSType inCreator, OSType inFileType, ScriptCode inScript = 0);
    // Opens with fsRdPerm, fsWrPerm or fsRdWrPerm; throws the platform error on failure.
    // The file must exist; the marker starts at 0.
    void OpenDataFork(SInt16 inPrivileges);
    void CloseDataFork();
    bool IsOpen() const { return mFD >= 0; }
    // The open file descriptor, or -1.
    int GetDataForkRefNum() const { return mFD; }

    SInt64 GetLength() const override;
    void SetLength(SInt64 inLength) override;
    ExceptionCode PutBytes(const void* inBuffer, SInt64& ioByteCount) override;
    ExceptionCode GetBytes(void* outBuffer, SInt64& ioByteCount) override;

protected:
    LFileStream();                   // for streams that open their own file
    void AdoptDescriptor(int inFD);  // takes ownership

private:
    FSSpec mFileSpec;
    int mFD = -1;
};
