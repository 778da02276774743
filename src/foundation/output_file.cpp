// TOutputFile: buffered writes that remember the first failure, and the temporary-file-and-rename
// dance that keeps the old file whole until the new one is.
#include "foundation/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr std::size_t BufferBytes = 64 * 1024;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::unique_ptr<TOutputFile> TOutputFile::StandardOutput() {
    return std::unique_ptr<TOutputFile>(new TOutputFile(STDOUT_FILENO, "standard output"));
}

TOutputFile::TOutputFile(int fd, std::string shown)
    : Shown(std::move(shown)), Fd(fd), Standard(true) {}

TOutputFile::TOutputFile(const std::string& fileName) : Shown(fileName), Target(fileName) {
    // Write through a symbolic link to the file it names, so that the link survives the rename.
    struct stat info {};
    if (::lstat(fileName.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(fileName.c_str(), resolved) == nullptr) {
            Fail("cannot follow the link", errno);
            return;
        }
        Target = resolved;
    }
    const bool exists = ::stat(Target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or a pipe cannot be replaced; it is written as it is.
        Fd = ::open(Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (Fd < 0) {
            Fail("cannot open", errno);
        }
        return;
    }
    // A file the user may not write stays as it is, even though its folder would let a rename
    // replace it.
    if (exists && ::access(Target.c_str(), W_OK) != 0) {
        Fail("cannot write", errno);
        return;
    }
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && Fd < 0; ++attempt) {
        Temporary = Target + ".tmp-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter.fetch_add(1));
        // 0666 lets the umask decide, as for any newly created file.
        Fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (Fd < 0) {
        const int error = errno;
        Temporary.clear();
        Fail("cannot create a temporary file beside it", error);
        return;
    }
    if (exists && ::fchmod(Fd, info.st_mode & 07777) != 0) {
        Fail("cannot copy its permissions", errno);
    }
}

TOutputFile::~TOutputFile() {
    if (!Finished) {
        // Standard output stays open for whatever the program still prints.
        if (!Standard && Fd >= 0) {
            ::close(Fd);
            Fd = -1;
        }
        Discard();
    }
}

bool TOutputFile::Fail(const char* what, int error) {
    if (Problem.empty()) {
        Problem = std::string(what) + ": " + std::strerror(error);
    }
    Buffer.clear();
    // A half-written temporary file is of no use to anyone; it goes at once.
    if (!Temporary.empty()) {
        if (Fd >= 0) {
            ::close(Fd);
            Fd = -1;
        }
        Discard();
    }
    return false;
}

void TOutputFile::Discard() {
    if (!Temporary.empty()) {
        ::unlink(Temporary.c_str());
        Temporary.clear();
    }
}

std::string TOutputFile::Error() const {
    return Problem.empty() ? std::string() : Shown + ": " + Problem;
}

bool TOutputFile::Write(std::string_view bytes) {
    if (Failed() || Finished) {
        return false;
    }
    if (Buffer.size() + bytes.size() <= BufferBytes) {
        Buffer.append(bytes);
        return true;
    }
    if (!Flush()) {
        return false;
    }
    if (bytes.size() < BufferBytes) {
        Buffer.append(bytes);
        return true;
    }
    Buffer.assign(bytes);
    return Flush();
}

bool TOutputFile::Flush() {
    if (Failed()) {
        return false;
    }
    std::string_view rest = Buffer;
    while (!rest.empty()) {
        const ssize_t n = ::write(Fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return Fail("cannot write", n < 0 ? errno : EIO);
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    Buffer.clear();
    return true;
}

bool TOutputFile::Finish() {
    if (Finished) {
        return !Failed();
    }
    bool ok = Flush();
    Finished = true;
    // Some file systems report a full disk only when the data reach it.
    if (ok && !Temporary.empty() && ::fsync(Fd) != 0) {
        ok = Fail("cannot write", errno);
    }
    if (Fd >= 0) {
        const int closed = ::close(Fd);
        Fd = -1;
        if (closed != 0 && ok) {
            ok = Fail("cannot write", errno);
        }
    }
    if (ok && !Temporary.empty()) {
        if (::rename(Temporary.c_str(), Target.c_str()) != 0) {
            return Fail("cannot put the new file in place", errno);
        }
        Temporary.clear();
        // Make the rename itself durable; a failure here no longer endangers either file.
        const int folder = ::open(FolderOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return ok;
}

std::string ReplaceFileContent(const std::string& fileName, std::string_view bytes) {
    TOutputFile file(fileName);
    file.Write(bytes);
    file.Finish();
    return file.Error();
}

std::string SetFileAside(const std::string& fileName, std::time_t now) {
    std::tm parts{};
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    const std::string base = fileName + ".damaged-" + stamp;
    const auto taken = [](const std::string& name) {
        struct stat info {};
        return ::lstat(name.c_str(), &info) == 0;
    };
    std::string aside = base;
    for (int n = 2; taken(aside); ++n) {
        if (n == 1000) {
            errno = EEXIST;
            return {};
        }
        aside = base + "-" + std::to_string(n);
    }
    if (::rename(fileName.c_str(), aside.c_str()) != 0) {
        return {};
    }
    return aside;
}

TFileLock::TFileLock(const std::string& lockFileName, int waitMs) {
    const int fd =
        ::open(lockFileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        Why =
            std::string("cannot open the lock file ") + lockFileName + ": " + std::strerror(errno);
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            Fd = fd;
            return;
        }
        const int error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) ||
            std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            Why = "cannot lock " + lockFileName + ": " +
                  (error == EWOULDBLOCK ? std::string("another program holds it")
                                        : std::string(std::strerror(error)));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TFileLock::~TFileLock() {
    if (Fd >= 0) {
        ::close(Fd);
    }
}
