#include <vexil/testing/held_lock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace vexil::testing {

HeldLock::HeldLock(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    // An open-file-description lock, so that this process's own F_GETLK sees it.
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
}

HeldLock::~HeldLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string wineServerFolderName(const std::filesystem::path& prefix)
{
    struct stat st {};
    ::stat(prefix.c_str(), &st);
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return name;
}

}  // namespace vexil::testing
