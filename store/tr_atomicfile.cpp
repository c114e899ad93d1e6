#include "tr_atomicfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tr_errors.h"

namespace {

[[noreturn]] void FailCreate(const std::string& fileName, const std::string& reason) {
    throw EFCreateError("Die Datei \"" + fileName + "\" kann nicht erstellt werden: " + reason);
}

[[noreturn]] void FailWrite(const std::string& fileName, int error) {
    throw EFileError("Fehler beim Schreiben der Datei \"" + fileName + "\": " + std::strerror(error));
}

std::string FolderOf(const std::string& fileName) {
    const std::string::size_type slash = fileName.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string BaseOf(const std::string& fileName) {
    const std::string::size_type slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The name to replace: the file a symbolic link points to, or the name itself.
std::string ResolveTarget(const std::string& fileName) {
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return fileName;
    char resolved[PATH_MAX];
    if (::realpath(fileName.c_str(), resolved) == nullptr)
        return fileName; // a dangling link is replaced like a missing file
    return resolved;
}

// Removes the temporary file unless it has been renamed into place.
class TTempFile {
public:
    explicit TTempFile(std::string name) : FName(std::move(name)) {}
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    ~TTempFile() {
        if (FFd >= 0)
            ::close(FFd);
        if (!FKept)
            ::unlink(FName.c_str());
    }
    int FFd = -1;
    bool FKept = false;
    std::string FName;
};

} // namespace

void WriteFileAtomically(const std::string& fileName, std::string_view bytes) {
    if (fileName.empty() || fileName.back() == '/')
        FailCreate(fileName, std::strerror(EISDIR));
    const std::string target = ResolveTarget(fileName);

    // What overwriting in place would refuse, the rename must refuse too.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            FailCreate(fileName, std::strerror(EISDIR));
        if (!S_ISREG(existing.st_mode))
            FailCreate(fileName, "keine gewöhnliche Datei");
        if ((existing.st_mode & S_IWUSR) == 0)
            FailCreate(fileName, "die Datei ist schreibgeschützt");
        mode = existing.st_mode & 0777;
    }

    const std::string folder = FolderOf(target);
    std::string pattern = folder + "/." + BaseOf(target) + ".XXXXXX";
    // mkstemp creates the file with mode 0600 whatever the umask says.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        FailCreate(fileName, std::strerror(errno));
    TTempFile temp(pattern);
    temp.FFd = fd;

    if (exists) {
        // Best effort: only root may hand a file to another owner.
        [[maybe_unused]] const int owned = ::fchown(fd, existing.st_uid, existing.st_gid);
        if (::fchmod(fd, mode) != 0)
            FailCreate(fileName, std::strerror(errno));
    }
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0)
        FailWrite(fileName, errno);
    temp.FFd = -1;
    if (::close(fd) != 0)
        FailWrite(fileName, errno);
    if (::rename(temp.FName.c_str(), target.c_str()) != 0)
        FailCreate(fileName, std::strerror(errno));
    temp.FKept = true;

    // The rename itself must survive a crash too.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
