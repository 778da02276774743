// TOutputFile: checked, buffered output to standard output or to a file replaced only when
// complete; setting a damaged file aside; a lock shared by the programs that write one file.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

// Every failure is kept: the first one stops all further writing and is what Error() tells, so a
// caller may write on and check once at the end.
//
// A file is written under a temporary name in its own folder and renamed over the old one by
// Finish; until then (and for ever when anything fails) the old file stays as it was, and the
// temporary file is removed when the writer is dropped unfinished. A target that is not a regular
// file (a terminal, a pipe, /dev/null) is written directly, as it cannot be replaced.
class TOutputFile {
public:
    // Standard output (descriptor 1), named "standard output" in messages; Finish closes it.
    static std::unique_ptr<TOutputFile> StandardOutput();

    // Starts the new version of fileName; a failure shows in Failed() and Error().
    explicit TOutputFile(const std::string& fileName);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    bool Write(std::string_view bytes);
    bool Write(const void* data, std::size_t size) {
        return Write(std::string_view(static_cast<const char*>(data), size));
    }
    // Hands what is buffered to the system.
    bool Flush();
    // Flushes, makes a file durable, closes it and puts it in place. Returns false when anything
    // along the way failed; nothing is written after Finish.
    bool Finish();

    bool Failed() const { return !Problem.empty(); }
    // "NAME: WHAT FAILED: REASON", the reason in the system's words; empty while all is well.
    std::string Error() const;
    // The name given, or "standard output".
    const std::string& Name() const { return Shown; }

private:
    TOutputFile(int fd, std::string shown);
    bool Fail(const char* what, int error);
    void Discard();

    std::string Shown;
    std::string Target;    // the file put in place by Finish, after symbolic links
    std::string Temporary; // empty when writing to Target directly
    int Fd = -1;
    bool Standard = false;
    bool Finished = false;
    std::string Buffer;
    std::string Problem;
};

// Writes bytes as the new content of fileName through a TOutputFile. Returns the error, empty on
// success.
std::string ReplaceFileContent(const std::string& fileName, std::string_view bytes);

// Moves a file that cannot be used out of the way, beside itself, to
// NAME.damaged-YYYYMMDD-HHMMSS (UTC, `now`; "-2", "-3" ... added when that name is taken), so that
// a new file can take its place and nothing of the old one is lost. Returns the new name, or
// empty when the file could not be moved (the reason is then in errno).
std::string SetFileAside(const std::string& fileName, std::time_t now);

// An exclusive lock on a lock file, held while the object lives, so that programs that read a
// file, change it and write it back take turns. The kernel drops it with its holder, however that
// ends. Waits up to waitMs for another holder to let go.
class TFileLock {
public:
    TFileLock(const std::string& lockFileName, int waitMs);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Held() const { return Fd >= 0; }
    // Why the lock is not held, in the system's words; empty when it is.
    const std::string& Problem() const { return Why; }

private:
    int Fd = -1;
    std::string Why;
};
