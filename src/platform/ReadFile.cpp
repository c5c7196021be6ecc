/*
 * Reads a whole regular file into memory under a size cap and gives each other outcome its own
 * result. ReadRegularFile opens first, then asks the open descriptor what it is, and reads only
 * once type and size pass. KindOfFile words the refusal for both places that can meet something
 * other than a file.
 */
#include "platform/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace soar {

namespace {

std::string KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a pipe";
    if (S_ISSOCK(mode)) return "it is a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    return "it is not a regular file";
}

}  // namespace

FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text,
                         std::string& problem, const OpenFunction& open) {
    text.clear();
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = open ? open(file.c_str(), flags) : ::open(file.c_str(), flags);
    if (fd < 0) {
        // Saved at once, since the stat below may overwrite errno.
        const int error = errno;
        if (error == ENOENT) return FileRead::Missing;
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            problem = KindOfFile(info.st_mode);  // a socket refuses to open
            return FileRead::NotAFile;
        }
        problem = std::strerror(error);
        return FileRead::Unreadable;
    }
    const auto finish = [fd](FileRead result) {
        ::close(fd);
        return result;
    };
    // fstat looks at the opened file itself, so replacing the path after the open cannot slip past
    // these checks.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        problem = std::strerror(errno);
        return finish(FileRead::Unreadable);
    }
    if (!S_ISREG(info.st_mode)) {
        problem = KindOfFile(info.st_mode);
        return finish(FileRead::NotAFile);
    }
    const std::string tooLarge = "it is larger than " + std::to_string(maxBytes) + " bytes";
    if (std::uintmax_t(info.st_size) > maxBytes) {
        problem = tooLarge;
        return finish(FileRead::TooLarge);
    }
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            problem = std::strerror(errno);
            return finish(FileRead::Unreadable);
        }
        if (count == 0) break;
        text.append(buffer, std::size_t(count));
        // The cap is tested after each append, so text can pass it by at most one buffer before
        // the read stops.
        if (text.size() > maxBytes) {  // it grew while we read
            problem = tooLarge;
            return finish(FileRead::TooLarge);
        }
    }
    return finish(FileRead::Ok);
}

}  // namespace soar
