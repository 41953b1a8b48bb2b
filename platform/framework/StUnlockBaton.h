#pragma once

// Lets other cooperative threads run while this one waits in a blocking platform call (a
// socket or pipe read, a name lookup, a sleep). The baton is given up when the object is
// made and taken back, waiting for its turn, when it is destroyed:
//
//     { StUnlockBaton unlocked; n = read(fd, buffer, size); }
//
// Code inside the scope must not touch the program's shared data: other threads are running.
// On an OS thread that is no LThread it does nothing.

struct ThreadRecord;

class StUnlockBaton {
public:
    StUnlockBaton();
    ~StUnlockBaton();
    StUnlockBaton(const StUnlockBaton&) = delete;
    StUnlockBaton& operator=(const StUnlockBaton&) = delete;

private:
    ThreadRecord* mRecord;  // null when the baton was not held
};
