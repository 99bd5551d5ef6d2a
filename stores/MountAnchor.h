#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

// The place whose presence tells whether a stored path can be judged at all. A path on a disk that is not mounted
// now must not count as a vanished file, so the anchor of a path is the mount point that holds it: the longest
// known mount point that is a folder above it (from the mount table and /etc/fstab, so an unmounted fstab disk is
// still known), or, for removable media, the folder where such a disk is mounted by convention (/media/USER/DISK,
// /media/DISK, /run/media/USER/DISK, /mnt/DISK) even when no table names it now. Any other path is anchored at
// its top folder (/home for /home/user/x.fits).
class MountAnchor {
public:
    // The anchor of an absolute path among the given mount points ("/" is ignored: it would anchor everything).
    static std::string Of(std::string_view path, const std::vector<std::string>& mountPoints);

    // The mount points of this system now: those of /proc/self/mountinfo and those /etc/fstab names. Never fails;
    // an unreadable table contributes nothing.
    static std::vector<std::string> KnownMountPoints();

    // True when the anchor exists as a folder holding at least one entry; false on any failure.
    static bool IsReachable(const std::string& anchor);
};

} // namespace halvorn::app
