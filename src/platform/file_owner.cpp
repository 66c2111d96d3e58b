#include "platform/file_owner.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quellmarch {

void takeOwnerAndGroup(int fd, uid_t uid, gid_t gid) {
  struct stat made {};
  if (::fstat(fd, &made) != 0 || (made.st_uid == uid && made.st_gid == gid)) return;
  if (::fchown(fd, uid, gid) == 0) return;
  // Changing the owner fails as a whole for anyone but root; the group alone
  // may still be kept.
  if (made.st_gid != gid) (void)::fchown(fd, static_cast<uid_t>(-1), gid);
}

}  // namespace quellmarch
