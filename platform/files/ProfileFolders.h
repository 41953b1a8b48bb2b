#pragma once

// Where the program keeps its files for the user:
//   Preferences folder          $XDG_CONFIG_HOME (~/.config)       the stores live in "tolm" in it
//   Cache folder                $XDG_CACHE_HOME (~/.cache)
//   Application support folder  $XDG_DATA_HOME (~/.local/share)
//   Temporary folder            a private 0700 folder of this user
// With TOLM_PROFILE=DIR everything goes under DIR instead (DIR/config, DIR/cache,
// DIR/data, DIR/tmp), and no store folder beside the program is looked for; every test
// runs with a fresh temporary profile. The variables are read at every call.

#include <string>
#include <string_view>

#include "platform/files/FSSpec.h"
#include "platform/toolbox/Types.h"

enum class ProfileFolder { Preferences, Cache, ApplicationSupport, Temporary };

// Fills the folder's reference, creating it (private to the user) when inCreate is set.
// The temporary folder is always created and must be a folder of this user's own, not a
// link, or permErr is answered.
[[nodiscard]] OSErr FindProfileFolder(ProfileFolder inFolder, bool inCreate, FSSpec* outFolder);

// A new file in the private temporary folder, named from inPrefix with a unique ending that
// nobody can guess or plant beforehand (mkstemp: created exclusively, mode 0600), holding
// inBytes. On failure nothing is left behind.
[[nodiscard]] OSErr CreateTemporaryFileWith(const std::string& inPrefix, std::string_view inBytes, FSSpec* outFile);

// True when TOLM_PROFILE names a folder for everything.
bool UsesSingleProfileFolder();

// The folder the program was started from (the folder of its executable), which tests
// may replace; nullptr restores the real one.
[[nodiscard]] OSErr GetApplicationFolder(FSSpec* outFolder);
void SetApplicationFolder(const FSSpec* inFolder);
