#pragma once

// The program's stores are loaded at start-up and saved at quit, each in one fixed order:
// settings decide where and how the later stores work, and what one store saves may name
// another's entries. The application runs these lists; a test reads them.
//
// Some stores take part through a hook their code sets: the window positions and the kiosk lists
// (set by the application with their stores' code) and the plug-ins; a step whose store has no
// hook does nothing (loading says so in a line of the debug output).

#include <functional>
#include <string>
#include <vector>

struct AppStoreStep {
    std::string name;  // "load settings", "save cookies", …
    std::function<void()> run;
};

// In the order the application runs them.
std::vector<AppStoreStep> StartupStoreSteps();
std::vector<AppStoreStep> ShutdownStoreSteps();

enum class AppStore { kWindowPositions, kKioskLists };
// Sets (or, with empty functions, clears) what loading and saving the store does.
void SetAppStoreHooks(AppStore inStore, std::function<void()> inLoad, std::function<void()> inSave);
