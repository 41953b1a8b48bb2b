#pragma once

// The mounted volumes a user sees as disks of their own: what is mounted under /media,
// /run/media and /mnt (removable drives, discs, network shares), in the order of the system's
// mount table. A volume's name is the last part of its mount point. Tests may set the list.

#include <vector>

#include "platform/files/FSSpec.h"

std::vector<FSSpec> GetMountedVolumes();
// Replaces the list (nullptr: the system's again).
void SetMountedVolumes(const std::vector<FSSpec>* inVolumes);
