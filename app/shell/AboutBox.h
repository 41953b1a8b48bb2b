#pragma once

// The about box (view 128): the program's name and version.
void RegisterAboutBox();
