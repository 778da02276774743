// Reading a value from settings files no writer would make: how long one read takes and how much
// heap it holds at its peak (counter heap_peak_MB). Each read must give the default, or for the
// file whose last section holds the key, that key's value; a wrong answer stops the benchmark.
#include "foundation/profile.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

// ---- Heap accounting ------------------------------------------------------------------------

namespace {
// Bytes currently held through the replaced global new and delete, counted by malloc_usable_size
// rather than the size asked for, so it can run slightly above the requested total; gHeapPeak is
// the highest value it reached since BM_ReadOddFile last reset it.
std::atomic<long long> gHeapNow{0};
std::atomic<long long> gHeapPeak{0};

// A zero-byte request is passed to malloc as 1 so that new still returns a distinct non-null
// pointer, and a failed malloc throws bad_alloc as operator new must. The usable size is what gets
// added because Release, which has only the pointer, can recover exactly that figure to subtract.
void* Allocate(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    const long long now = gHeapNow += static_cast<long long>(malloc_usable_size(p));
    long long peak = gHeapPeak.load();
    // Raises the peak only while this allocation's total is higher; a failed compare_exchange_weak
    // reloads peak, so a larger peak stored by another thread ends the loop, and a spurious
    // failure simply retries.
    while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

// Deleting null must do nothing, so it neither touches the count nor calls free.
void Release(void* p) {
    if (p != nullptr) {
        gHeapNow -= static_cast<long long>(malloc_usable_size(p));
        std::free(p);
    }
}
} // namespace

// Replacing the plain and array forms routes the strings built inside GetPrivateProfileString
// through the counters; the sized deletes ignore their size argument so that subtraction always
// matches what Allocate added.
void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    Release(p);
}

namespace {

// ---- The files ------------------------------------------------------------------------------

struct TOddFile {
    const char* Name;
    std::string Contents;
    const char* Section;
    const char* Expected;
};

// The zero_byte contents need the explicit length 16 (10 bytes of section line, 4 of key line,
// then the zero byte and a newline), because building from the literal alone would stop at the
// embedded zero. line_10MB holds 10 << 20 = 10485760 x characters after A=.
std::vector<TOddFile> MakeOddFiles() {
    std::string sections;
    std::string sectionsWithKeys;
    for (int i = 0; i < 100000; ++i) {
        sections += "[S" + std::to_string(i) + "]\n";
        sectionsWithKeys += "[S" + std::to_string(i) + "]\nA=" + std::to_string(i) + "\n";
    }
    return {
        {"empty", "", "Options", "default"},
        {"zero_byte", std::string("[Options]\nA=1\n\0\n", 16), "Options", "default"},
        {"bom", "\xEF\xBB\xBF[Options]\r\nA=bom\r\n", "Options", "bom"},
        {"cr_only", "[Options]\rA=1\rB=2\r", "Options", "default"},
        {"line_10MB", "[Options]\nA=" + std::string(10 << 20, 'x') + "\n", "Options", "default"},
        {"sections_100k_missing", sections, "Options", "default"},
        {"sections_100k_last", sections + "[Options]\nA=last\n", "Options", "last"},
        {"sections_100k_keys_1.4MB", sectionsWithKeys, "S99999", "default"},
    };
}

class TOddFiles {
public:
    // Each file is written once, and its contents are then cleared; shrink_to_fit is needed
    // because clear alone keeps the capacity, which would leave the 10 MB string and the
    // 100000-section strings allocated for the whole run.
    TOddFiles() : Files(MakeOddFiles()) {
        char pattern[] = "/tmp/drelk-bench-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) {
            Folder = pattern;
        }
        for (size_t i = 0; i < Files.size(); ++i) {
            std::ofstream(FileName(i), std::ios::binary) << Files[i].Contents;
            Files[i].Contents.clear();
            Files[i].Contents.shrink_to_fit();
        }
    }
    // The error_code overload is used so that removing the folder cannot throw out of a
    // destructor.
    ~TOddFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    std::string FileName(size_t i) const { return Folder + "/" + std::to_string(i) + ".ini"; }

    std::vector<TOddFile> Files;
    std::string Folder;
};

// Built on first use and shared by all eight runs; the files are removed at program exit.
TOddFiles& OddFiles() {
    static TOddFiles files;
    return files;
}

// The argument from DenseRange(0, 7) indexes the eight files. Before each read the peak is set to
// the current level, so gHeapPeak minus before is the extra heap that one read needed at its
// highest. The largest such value over all iterations is reported, divided by 1 << 20 = 1048576.
void BM_ReadOddFile(benchmark::State& state) {
    const size_t index = static_cast<size_t>(state.range(0));
    const TOddFile& file = OddFiles().Files[index];
    const std::string name = OddFiles().FileName(index);
    state.SetLabel(file.Name);
    long long peak = 0;
    for (auto _ : state) {
        const long long before = gHeapNow.load();
        gHeapPeak = before;
        std::string value = GetPrivateProfileString(file.Section, "A", "default", name);
        benchmark::DoNotOptimize(value);
        peak = std::max(peak, gHeapPeak.load() - before);
        if (value != file.Expected) {
            state.SkipWithError("the read gave the wrong value");
            break;
        }
    }
    state.counters["heap_peak_MB"] = static_cast<double>(peak) / (1 << 20);
}
BENCHMARK(BM_ReadOddFile)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

} // namespace
