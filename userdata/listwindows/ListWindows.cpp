#include "userdata/listwindows/ListWindows.h"

#include "userdata/listwindows/CListWindow.h"
#include "userdata/listwindows/HistoryWindow.h"
#include "userdata/listwindows/HotlistWindow.h"

namespace {

constexpr CommandT kShowHistory = 3002;
constexpr CommandT kShowBookmarks = 4001;

}  // namespace

void RegisterListWindows() {
    RegisterListWindowClasses();
    RegisterHotlistWindowClasses();
    RegisterHistoryWindowClasses();
}

bool OpenListWindowForCommand(CommandT inCommand) {
    switch (inCommand) {
        case kShowBookmarks: return CListWindow::Open(kHotlistWindowID) != nullptr;
        case kShowHistory: return CListWindow::Open(kHistoryWindowID) != nullptr;
        default: return false;
    }
}
