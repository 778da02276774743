// TOutputFile: the old file survives every failure, the new one appears whole, and every failure
// is reported with the file's name and the system's reason.
#include "foundation/output_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sorted so the comparisons do not depend on the order the directory lists its entries.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Files may grow to limit bytes while it lives; writing past it fails with EFBIG, as on a full
// disk.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &Old);
        // SIGXFSZ would otherwise end the process when a write passes the limit; ignored, the
        // write fails with EFBIG instead. Only the soft limit is lowered, and the old limits are
        // restored in the destructor.
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = Old;
        lower.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }

private:
    rlimit Old{};
    void (*OldHandler)(int) = nullptr;
};

std::string Pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // i * 7 % 26 is (i * 7) % 26; since 7 and 26 share no factor, the text runs through all 26
        // letters every 26 bytes, so a piece written at the wrong offset changes the content.
        text[i] = static_cast<char>('a' + i * 7 % 26);
    }
    return text;
}

TEST(OutputFile, NewContentAppearsWholeOnlyAtFinish) {
    TTempFolder folder;
    const std::string target = folder.File("out.txt");
    WriteWholeFile(target, "old content");
    ::chmod(target.c_str(), 0640);
    // 307217 bytes: the pieces in the loop take 270106 of them and the last Write the remaining
    // 37111.
    const std::string text = Pattern(300 * 1024 + 17);
    {
        TOutputFile file(target);
        // Pieces smaller and larger than the buffer, so that both ways to the disk are taken.
        std::size_t at = 0;
        for (std::size_t piece : {1u, 100u, 70000u, 5u, 200000u}) {
            ASSERT_TRUE(file.Write(text.substr(at, piece)));
            at += piece;
        }
        ASSERT_TRUE(file.Write(text.substr(at)));
        EXPECT_EQ(ReadWholeFile(target), "old content");
        // While writing, the folder holds the untouched target and one temporary file.
        EXPECT_EQ(FolderEntries(folder.Path).size(), 2u) << "the new version is beside the old";
        ASSERT_TRUE(file.Finish()) << file.Error();
        EXPECT_EQ(file.Error(), "");
    }
    EXPECT_EQ(ReadWholeFile(target), text);
    EXPECT_EQ(FolderEntries(folder.Path), std::vector<std::string>{"out.txt"});
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(OutputFile, DroppedUnfinishedLeavesTheOldFileAndNoTrace) {
    TTempFolder folder;
    const std::string target = folder.File("keep.bin");
    WriteWholeFile(target, "precious");
    {
        TOutputFile file(target);
        ASSERT_TRUE(file.Write(Pattern(200000)));
    }
    // Leaving scope without Finish discards the temporary file, and for a new name no file appears
    // at all.
    EXPECT_EQ(ReadWholeFile(target), "precious");
    EXPECT_EQ(FolderEntries(folder.Path), std::vector<std::string>{"keep.bin"});
    {
        TOutputFile file(folder.File("new.bin"));
        ASSERT_TRUE(file.Write("x"));
    }
    EXPECT_EQ(FolderEntries(folder.Path), std::vector<std::string>{"keep.bin"});
}

TEST(OutputFile, FullDiskKeepsTheOldFileAndSaysWhy) {
    TTempFolder folder;
    const std::string target = folder.File("big.bin");
    const std::string old = Pattern(1000);
    WriteWholeFile(target, old);
    // Both sizes exceed the 4096-byte limit; whichever call meets the failure, Write or Finish,
    // the result and the message must be the same.
    for (std::size_t size : {std::size_t(5000), std::size_t(500000)}) {
        SCOPED_TRACE(size);
        TOutputFile file(target);
        bool ok = true;
        {
            // Scoped so the limit is lifted before the checks read files back.
            TFileSizeLimit limit(4096);
            ok = file.Write(Pattern(size));
            // Finish runs first in the expression, so it is called even when the Write already
            // failed.
            ok = file.Finish() && ok;
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(file.Failed());
        EXPECT_EQ(file.Error(), target + ": cannot write: File too large");
        EXPECT_FALSE(file.Write("more")) << "nothing is written after a failure";
        EXPECT_EQ(ReadWholeFile(target), old);
        EXPECT_EQ(FolderEntries(folder.Path), std::vector<std::string>{"big.bin"});
    }
}

TEST(OutputFile, ProblemsBeforeWritingAreNamed) {
    TTempFolder folder;
    ASSERT_TRUE(fs::is_character_file("/dev/full")) << "/dev/full is not the full device";
    struct {
        std::string Name;
        std::string Error;
    } cases[] = {
        {folder.File("no/such/folder/x.txt"),
         folder.File("no/such/folder/x.txt") +
             ": cannot create a temporary file beside it: No such file or directory"},
        {folder.File("dangling"),
         folder.File("dangling") + ": cannot follow the link: No such file or directory"},
        {"/dev/full", "/dev/full: cannot write: No space left on device"},
    };
    // Made after the table, which only names the paths: the link points into folders that do not
    // exist.
    fs::create_symlink(folder.File("nowhere/at/all"), folder.File("dangling"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOutputFile file(c.Name);
        // The Write result is ignored; each problem must be reported by Finish at the latest.
        file.Write("text");
        EXPECT_FALSE(file.Finish());
        EXPECT_EQ(file.Error(), c.Error);
    }
    // A device is written, never replaced by a regular file.
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(OutputFile, WritesThroughALinkAndKeepsTheLink) {
    TTempFolder folder;
    WriteWholeFile(folder.File("real.txt"), "old");
    fs::create_symlink("real.txt", folder.File("link.txt"));
    // An empty string from ReplaceFileContent means success.
    EXPECT_EQ(ReplaceFileContent(folder.File("link.txt"), "new"), "");
    EXPECT_TRUE(fs::is_symlink(folder.File("link.txt")));
    EXPECT_EQ(ReadWholeFile(folder.File("real.txt")), "new");
    // The relative link still names real.txt, and no temporary file was left behind.
    EXPECT_EQ(FolderEntries(folder.Path), (std::vector<std::string>{"link.txt", "real.txt"}));
}

// Standard output pointed at a full device, in a child so that the test's own output is untouched.
TEST(OutputFile, StandardOutputFailureIsReported) {
    ASSERT_TRUE(fs::is_character_file("/dev/full")) << "/dev/full is not the full device";
    TTempFolder folder;
    const std::string report = folder.File("report");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, STDOUT_FILENO);
        auto out = TOutputFile::StandardOutput();
        out->Write("a line\n");
        const bool ok = out->Finish();
        // The child reports through a file in the shared temporary folder, read by the parent
        // after waitpid; _exit then ends it without running destructors, so the child does not
        // remove that folder.
        WriteWholeFile(report, (ok ? "ok " : "failed ") + out->Error());
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(ReadWholeFile(report),
              "failed standard output: cannot write: No space left on device");
}

} // namespace
