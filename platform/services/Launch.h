#pragma once

// Starting other programs: always with an argument vector through posix_spawn, never through
// a shell, so nothing in a URL or a file name can change what runs. The program is looked up
// in PATH when its name has no "/".
//
// What the browser opens with the desktop's choice goes through "xdg-open". Tests replace the
// launcher to see the argument vectors without starting anything.

#include <string>
#include <vector>

#include "platform/toolbox/Types.h"

class ProgramLauncher {
public:
    virtual ~ProgramLauncher();
    // Starts the program inArguments[0] with the rest as its arguments and does not wait;
    // noErr when it was started, fnfErr when there is no such program.
    [[nodiscard]] virtual OSErr Launch(const std::vector<std::string>& inArguments) = 0;
};

// The launcher in use; the real one unless one was installed. nullptr puts it back.
ProgramLauncher& GetProgramLauncher();
void SetProgramLauncher(ProgramLauncher* inLauncher);

// Starts through the launcher in use.
[[nodiscard]] OSErr LaunchProgram(const std::vector<std::string>& inArguments);
// Hands a file path or a URL to the desktop: "xdg-open" with it as the one argument.
[[nodiscard]] OSErr OpenWithDesktop(const std::string& inPathOrURL);

// Starts a program, always for real, and waits for it; outExitStatus is its exit status
// (-1 when it did not end normally).
[[nodiscard]] OSErr RunProgramAndWait(const std::vector<std::string>& inArguments, int* outExitStatus);
