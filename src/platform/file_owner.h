// Handing a file this run writes on to the owner and group of the file it
// stands for, so that a run under another user (root through sudo, or a
// member of the file's group) does not take the file away from its user.
#pragma once

#include <sys/types.h>

namespace quellmarch {

/// Gives the open file `fd` the owner `uid` and group `gid` as far as this
/// process may: root sets both; another user cannot give a file away, but may
/// set the group to one it belongs to. What may not be set stays as it is.
void takeOwnerAndGroup(int fd, uid_t uid, gid_t gid);

}  // namespace quellmarch
