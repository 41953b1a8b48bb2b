#pragma once

// The program's name and version, as `tolm --version` and the user agent give them.
const char* GetTolmVersionText();
