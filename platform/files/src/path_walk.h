#pragma once

#include <vexil/files/write_target.h>

#include <deque>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace vexil::files {

// One walk along a path, name by name, each looked up relative to the folder before it with
// O_PATH | O_NOFOLLOW, so the kernel never follows a link on its own (a /proc "magic" link
// included: its text is read like any other). A link is checked by its owner and its text put in
// its place; `..` goes to the folder's real parent, as the kernel's own lookup does.
class PathWalk {
public:
    // Links of `trusted` and root are followed.
    explicit PathWalk(uid_t trusted) : trusted_(trusted) {}

    [[nodiscard]] Result<WriteTarget> toFile(std::string_view path, LastName last);

private:
    // Puts the names of `path` before the names still to walk; an absolute path starts again at
    // the root. False when the root cannot be opened.
    bool enter(std::string_view path);

    uid_t trusted_;
    FolderHandle here_;
    std::deque<std::string> names_;
    bool endsInFolder_ = false;  // the path ends in "/", ".", or ".."
    int links_ = 0;
};

// The user whose rights the file system checks: the effective user, unless it was changed for
// file access alone (setfsuid), as a program does that works on another user's files.
uid_t fileSystemUser();

}  // namespace vexil::files
