#pragma once

// Two small outlets that the program's own warnings use: the system beep, and a developer
// message (to standard error unless a handler is installed, as tests do). Handlers are plain
// function pointers so that a display backend or a console can plug in without this layer
// knowing them.

using BeepHandler = void (*)();
using DebugMessageHandler = void (*)(const char* inText);

void SysBeep(short inDuration);
void SetBeepHandler(BeepHandler inHandler);  // nullptr: ring the terminal's bell if any
unsigned long GetBeepCount();                // beeps since start, for tests

// A handler gets the text as it stands; standard error gets it as one line, ended by a line
// feed (added when missing; a final carriage return becomes one).
void DebugMessage(const char* inText);
void SetDebugMessageHandler(DebugMessageHandler inHandler);  // nullptr: standard error
