/*
 * Runs work as an unprivileged user and inspects ownership. runAsUser forks; the child drops to
 * the user, runs the work and writes its answer into a pipe. The parent reads until the pipe
 * closes, then reaps the child and turns any non-zero exit into an error text.
 */
#include "support/other_user.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/descriptor_io.h"
#include "platform/owned_fd.h"
#include "support/read_to_end.h"

namespace quellmarch::test {

bool becomeUser(const OtherUser& user) {
  // geteuid is checked last to confirm that setuid really took effect.
  return ::setgroups(user.groups.size(), user.groups.data()) == 0 && ::setgid(user.gid) == 0 &&
         ::setuid(user.uid) == 0 && ::geteuid() == user.uid;
}

std::string runAsUser(const OtherUser& user, const std::function<std::string()>& work) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe for the child";
  OwnedFd readEnd(pipeFds[0]);
  OwnedFd writeEnd(pipeFds[1]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    (void)readEnd.close();
    // Exit 126 means the child could not become the user, and 125 means the answer could not be
    // written; both fail the status check below.
    if (!becomeUser(user)) ::_exit(126);
    const std::string answer = work();
    ::_exit(writeAll(writeEnd.get(), answer) == 0 ? 0 : 125);
  }
  (void)writeEnd.close();
  if (pid < 0) return "no child";
  const std::string answer = readToEnd(readEnd.get());
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // `status` is the raw waitpid value; for example, exit code 126 shows as 32256.
    return "the child as uid " + std::to_string(user.uid) + " ended with status " + std::to_string(status);
  }
  return answer;
}

void setOwnerAndMode(const std::string& path, uid_t uid, gid_t gid, unsigned mode) {
  // lchown changes a symlink itself, while chmod follows it.
  EXPECT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
  EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

std::string ownerAndMode(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "missing";
  char mode[8];
  // The mask keeps the permission, setuid, setgid and sticky bits, so a 0644 file gives "0644";
  // eight bytes hold at most "07777" and its terminator.
  std::snprintf(mode, sizeof mode, "0%o", static_cast<unsigned>(info.st_mode & 07777));
  return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " + mode;
}

}  // namespace quellmarch::test
