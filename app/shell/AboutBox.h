#pragma once

// The about box (view 130): the program's name and version.
void RegisterAboutBox();
