// Work done as another user. Tests run as root, where permission bits never
// make anything fail; what another user may or may not do is seen only in a
// child that has become that user.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace quellmarch::test {

/// The user "nobody" of Debian, which owns no file a test could touch.
inline constexpr uid_t kNobody = 65534;

/// Who the child becomes: its user, its group and its supplementary groups.
struct OtherUser {
  uid_t uid = kNobody;
  gid_t gid = kNobody;
  std::vector<gid_t> groups;
};

/// Makes the calling process `user`: its supplementary groups, its group,
/// then its user (once the user is no longer root, the groups cannot be
/// changed). Only system calls: a child forked from a process that runs
/// threads may call it. False when a step is refused.
bool becomeUser(const OtherUser& user);

/// Runs `work` in a forked child that has given up root for `user` and gives
/// back the text the work returned; a child that could not become the user,
/// or that died, gives a text saying so, which no expected answer matches.
/// Fork copies only the calling thread: call it while no other thread of the
/// test runs. Folders on the way to the files the work uses must let the user
/// through.
std::string runAsUser(const OtherUser& user, const std::function<std::string()>& work);

/// Sets the owner, group and permission bits of `path` (a test fails when it
/// cannot).
void setOwnerAndMode(const std::string& path, uid_t uid, gid_t gid, unsigned mode);

/// The owner, group and permission bits of `path`, as "uid:gid 0mode".
std::string ownerAndMode(const std::string& path);

}  // namespace quellmarch::test
