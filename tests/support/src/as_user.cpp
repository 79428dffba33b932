/*
 * Runs a function in a forked child under another user id and returns its exit status, so the
 * calling process keeps its own identity.
 */
#include <vexil/testing/as_user.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexil::testing {

int runAsUser(unsigned uid, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Groups go first: once setuid has dropped root, the child could no longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(255);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

bool canSwitchUser()
{
    return ::geteuid() == 0;
}

}  // namespace vexil::testing
