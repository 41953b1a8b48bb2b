#pragma once

// The prompts a page's scripts open (alert, confirm, prompt) and the question whether to stop a
// script that runs past its time limit, shown as the program's dialogs. The application
// installs them at start in place of the script bridge's defaults (standard error, Cancel,
// stop), which only tools without windows keep.

// On: the dialogs answer scripts from now on; off: the defaults again.
void InstallPageScriptDialogs(bool on);
