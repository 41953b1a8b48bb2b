/*
 * Opens a private file that has no name in its folder and hands the descriptor to the base class,
 * which does the reading and writing.
 */
#include "platform/framework/LTempFileStream.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/framework/LException.h"

LTempFileStream::LTempFileStream() {
    FSSpec folder;
    ThrowIfOSErr(FindProfileFolder(ProfileFolder::Temporary, true, &folder));
    int fd = open(folder.GetPath().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // File systems without unnamed files: make a private one and take its name away.
        std::string path = folder.GetPath() + "/stream-XXXXXX";
        // Replaces the X's inside path, so the unlink below removes the name really created; the
        // open descriptor keeps the file alive.
        fd = mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) ThrowOSErr(OSErrFromErrno(errno));
        unlink(path.c_str());
    }
    AdoptDescriptor(fd);
}

LTempFileStream::~LTempFileStream() = default;
