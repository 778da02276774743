// The settings writer under faults: system calls that fail, a writer killed at random moments,
// and files no settings writer would make.
#include "foundation/paths.h"
#include "foundation/profile.h"

#include "profile_test_support.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kOld = "; kept by hand\r\n"
                         "[Display]\r\n"
                         "Mode = full\r\n"
                         "\r\n"
                         "[Options]\r\n"
                         "PlayerName 1=Ann\r\n"
                         "Sound On=1\r\n";
const std::string kNew = "; kept by hand\r\n"
                         "[Display]\r\n"
                         "Mode = full\r\n"
                         "\r\n"
                         "[Options]\r\n"
                         "PlayerName 1=Bea\r\n"
                         "Sound On=1\r\n";

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// ---- Injected failures ----------------------------------------------------------------------

// State of the failing calls; plain function pointers cannot carry any.
int gCalls = 0;

ssize_t FailingWrite(int, const void*, size_t) {
    errno = EIO;
    return -1;
}
// Writes part of the data, then finds the disk full.
ssize_t FullAfterSomeWrite(int fd, const void* data, size_t size) {
    if (gCalls++ > 0) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, size < 5 ? size : 5);
}
ssize_t StuckWrite(int, const void*, size_t) {
    return 0;
}
ssize_t TrickleWrite(int fd, const void* data, size_t size) {
    // An interruption before every other piece, and never more than three bytes at once.
    if (gCalls++ % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, data, size < 3 ? size : 3);
}
int FailingFsync(int) {
    errno = EIO;
    return -1;
}
// The file's own data reaches the disk; only the folder's entry may not.
int FolderFsyncFails(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}
int FailingRename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

TEST(ProfileFaults, FailedSystemCallsLeaveTheOldFileWhole) {
    struct Case {
        const char* name;
        profile_detail::TFileCalls calls;
        bool stored; // the write reports success and the file holds the new content
    };
    const auto real = profile_detail::SystemFileCalls();
    const Case cases[] = {
        {"write fails", {FailingWrite, real.Fsync, real.Rename}, false},
        {"disk full after a partial write", {FullAfterSomeWrite, real.Fsync, real.Rename}, false},
        {"write makes no progress", {StuckWrite, real.Fsync, real.Rename}, false},
        {"fsync fails", {real.Write, FailingFsync, real.Rename}, false},
        {"rename fails", {real.Write, real.Fsync, FailingRename}, false},
        {"short and interrupted writes", {TrickleWrite, real.Fsync, real.Rename}, true},
        {"fsync of the folder fails after the rename",
         {real.Write, FolderFsyncFails, real.Rename},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        const std::string ini = folder.File("drelk.ini");
        WriteWholeFile(ini, kOld);
        ::chmod(ini.c_str(), 0640);
        gCalls = 0;
        {
            TFileCallsScope scope(c.calls);
            EXPECT_EQ(WritePrivateProfileString("Options", "PlayerName 1", "Bea", ini), c.stored);
        }
        EXPECT_EQ(ReadWholeFile(ini), c.stored ? kNew : kOld);
        EXPECT_EQ(Entries(folder.Path), std::vector<std::string>{"drelk.ini"})
            << "no temporary file is left behind";
        struct stat st {};
        ASSERT_EQ(::stat(ini.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);

        // The program's helper meets the same failure without throwing and without harm.
        if (!c.stored) {
            gCalls = 0;
            TFileCallsScope scope(c.calls);
            IniWriteString("Options", "PlayerName 1", ini, "Bea");
            EXPECT_EQ(ReadWholeFile(ini), kOld);
            EXPECT_EQ(Entries(folder.Path).size(), 1u);
        }
    }
}

TEST(ProfileFaults, AFailedFirstWriteCreatesNoFile) {
    TTempFolder folder;
    const std::string ini = folder.File("drelk.ini");
    const auto real = profile_detail::SystemFileCalls();
    for (const auto& calls : {profile_detail::TFileCalls{FailingWrite, real.Fsync, real.Rename},
                              profile_detail::TFileCalls{real.Write, FailingFsync, real.Rename},
                              profile_detail::TFileCalls{real.Write, real.Fsync, FailingRename}}) {
        TFileCallsScope scope(calls);
        EXPECT_FALSE(WritePrivateProfileString("Options", "A", "1", ini));
        EXPECT_TRUE(Entries(folder.Path).empty());
    }
}

// ---- A writer killed at random moments ------------------------------------------------------

void SleepMicroseconds(long us) {
    timespec ts{us / 1000000, (us % 1000000) * 1000};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// A child process writes the two contents in turn until it is killed; the file must then hold
// one of them whole. Half the trials skip fsync, so that the kill falls anywhere in the
// writer's other steps as often as in the wait for the disk; the other half keep it, as the
// program does. The delay is drawn from up to three writes' time, measured first, so that the
// kill lands inside a write on a fast or a slow (sanitized, loaded) machine alike.
TEST(ProfileFaults, AWriterKilledAtAnyMomentLeavesOldOrNewWhole) {
    const size_t trials = CountFromEnvironment("DRELK_PROFILE_KILL_TRIALS", 1000);
    TTempFolder folder;
    const std::string ini = folder.File("drelk.ini");
    // Long lines make a write long enough to be interrupted in the middle.
    std::string old = kOld;
    std::string fresh = kNew;
    for (int i = 0; i < 200; ++i) {
        const std::string line = "Line " + std::to_string(i) + "=" + std::string(100, 'v') + "\r\n";
        old += line;
        fresh += line;
    }
    auto microsecondsPerWrite = [&](bool withFsync) {
        std::optional<TFileCallsScope> scope;
        if (!withFsync) {
            scope.emplace(CallsWithoutFsync());
        }
        WriteWholeFile(ini, old);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) {
            WritePrivateProfileString("Options", "PlayerName 1", i % 2 == 0 ? "Bea" : "Ann", ini);
        }
        const auto spent = std::chrono::steady_clock::now() - start;
        return std::max<long>(
            1, static_cast<long>(
                   std::chrono::duration_cast<std::chrono::microseconds>(spent).count() / 20));
    };
    const long writeTime[2] = {microsecondsPerWrite(false), microsecondsPerWrite(true)};
    TRandom rng(0xC0FFEE);
    size_t sawOld = 0;
    size_t sawNew = 0;
    size_t leftovers = 0;
    for (size_t trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        WriteWholeFile(ini, old);
        const bool withFsync = trial % 2 == 1;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ::alarm(60); // never outlive a parent that failed to kill
            if (!withFsync) {
                profile_detail::FileCalls() = CallsWithoutFsync();
            }
            for (unsigned i = 0;; ++i) {
                if (!WritePrivateProfileString("Options", "PlayerName 1",
                                               i % 2 == 0 ? "Bea" : "Ann", ini)) {
                    ::_exit(2);
                }
                // The first write is slowed by the fork's copying; the clock starts after it.
                const char go = 1;
                if (i == 0 && ::write(ready[1], &go, 1) != 1) {
                    ::_exit(3);
                }
            }
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        SleepMicroseconds(static_cast<long>(rng.Below(3 * writeTime[withFsync ? 1 : 0])));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself with status " << status;

        ASSERT_TRUE(fs::exists(ini));
        const std::string found = ReadWholeFile(ini);
        ASSERT_TRUE(found == old || found == fresh) << "found " << found.size() << " bytes";
        sawOld += found == old ? 1 : 0;
        sawNew += found == fresh ? 1 : 0;
        // A kill between making the temporary file and the rename leaves it; nothing else may.
        for (const std::string& name : Entries(folder.Path)) {
            if (name != "drelk.ini") {
                ASSERT_EQ(name.rfind("drelk.ini.tmp-", 0), 0u) << name;
                ++leftovers;
                fs::remove(folder.Path / name);
            }
        }
    }
    EXPECT_GT(sawOld, 0u);
    EXPECT_GT(sawNew, 0u);
    std::printf("%zu trials (%ld and %ld us a write without and with fsync): %zu old, %zu new, "
                "%zu killed between temporary file and rename\n",
                trials, writeTime[0], writeTime[1], sawOld, sawNew, leftovers);
}

// ---- Files no settings writer would make ----------------------------------------------------

// What such files read as, and what a write does to them. A byte-order mark is skipped, as a
// text editor writes one; a file broken only by CRs is a single line, the header of an empty
// section; a zero byte or a size over kProfileFileMaxBytes makes the file no settings file.
TEST(ProfileFaults, OddFilesTable) {
    std::string sections;
    for (int i = 0; i < 100000; ++i) {
        sections += "[S" + std::to_string(i) + "]\n";
    }
    ASSERT_LT(sections.size() + 20, kProfileFileMaxBytes);
    std::string sectionsWithKeys;
    for (int i = 0; i < 100000; ++i) {
        sectionsWithKeys += "[S" + std::to_string(i) + "]\nA=" + std::to_string(i) + "\n";
    }
    ASSERT_GT(sectionsWithKeys.size(), kProfileFileMaxBytes);
    std::string longLine = "[Options]\nA=" + std::string(10 << 20, 'x') + "\n";

    struct Case {
        const char* name;
        std::string contents;
        const char* section;
        const char* read; // what Options/A reads as with the default "default"
        bool writable;
    };
    const Case cases[] = {
        {"empty", "", "Options", "default", true},
        {"zero byte first", std::string("\0[Options]\nA=1\n", 15), "Options", "default", false},
        {"zero byte in a value", std::string("[Options]\nA=1\0\n", 15), "Options", "default",
         false},
        {"byte-order mark", "\xEF\xBB\xBF[Options]\r\nA=bom\r\n", "Options", "bom", true},
        {"byte-order mark alone", "\xEF\xBB\xBF", "Options", "default", true},
        {"CR line ends", "[Options]\rA=1\rB=2\r", "Options", "default", true},
        {"one 10 MB line", longLine, "Options", "default", false},
        {"100,000 sections", sections + "[Options]\nA=last\n", "Options", "last", true},
        {"100,000 sections, the one asked for missing", sections, "Options", "default", true},
        {"100,000 sections with keys, over the size limit", sectionsWithKeys, "S99999", "default",
         false},
    };
    TTempFolder folder;
    const std::string ini = folder.File("drelk.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(ini, c.contents);
        EXPECT_EQ(GetPrivateProfileString(c.section, "A", "default", ini), c.read);
        EXPECT_EQ(IniReadString(c.section, "A", "default", ini), c.read);
        EXPECT_EQ(WritePrivateProfileString(c.section, "A", "new", ini), c.writable);
        const std::string after = ReadWholeFile(ini);
        if (c.writable) {
            EXPECT_EQ(GetPrivateProfileString(c.section, "A", "default", ini), "new");
            // Whatever the file held before is still there, in front of or around the change.
            if (std::string(c.read) == "default") {
                EXPECT_EQ(after.compare(0, c.contents.size(), c.contents), 0);
            }
        } else {
            EXPECT_EQ(after, c.contents);
        }
    }
}

// The cases above with their exact bytes after a write, where the layout is easy to get wrong.
TEST(ProfileFaults, WritesToOddFilesTable) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"empty", "", "[Options]\nA=new\n"},
        {"byte-order mark alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF\n[Options]\nA=new\n"},
        {"byte-order mark before the section", "\xEF\xBB\xBF[Options]\r\nA=old\r\n",
         "\xEF\xBB\xBF[Options]\r\nA=new\r\n"},
        {"CR line ends: the key goes after the one line", "[Options]\rA=1\r",
         "[Options]\rA=1\r\nA=new\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileReplaceValue(c.before, "Options", "A", "new"), c.after);
    }
}

} // namespace
