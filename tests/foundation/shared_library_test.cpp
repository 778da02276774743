/*
 * Tests TSharedLibrary, which tries a list of library names in order and keeps the first one that
 * loads, and whose Bind fills a typed function pointer by the function's name. Loaded and Error
 * report the outcome. A failed Bind returns false and nulls the pointer, and Error keeps the first
 * failure's text.
 */
#include "foundation/shared_library.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(SharedLibrary, OpensTheFirstNameThatLoadsAndFindsItsFunctions) {
    TSharedLibrary library({"libdrelk-no-such-library.so.9", "libc.so.6"});
    ASSERT_TRUE(library.Loaded()) << library.Error();
    std::size_t (*length)(const char*) = nullptr;
    ASSERT_TRUE(library.Bind(length, "strlen"));
    EXPECT_EQ(length("drelk"), 5u);
    EXPECT_EQ(library.Error(), "");
}

TEST(SharedLibrary, SaysWhichLibrariesItCouldNotLoad) {
    TSharedLibrary library({"libdrelk-missing-a.so.1", "libdrelk-missing-b.so.2"});
    EXPECT_FALSE(library.Loaded());
    EXPECT_EQ(
        library.Error().rfind("cannot load libdrelk-missing-a.so.1, libdrelk-missing-b.so.2", 0),
        0u)
        << library.Error();
    // The pointer starts non-null, so the check below shows that the failed Bind cleared it.
    int (*function)() = &std::rand;
    EXPECT_FALSE(library.Bind(function, "rand"));
    EXPECT_EQ(function, nullptr);
}

TEST(SharedLibrary, AMissingFunctionIsNamedAndTheFirstErrorKept) {
    TSharedLibrary library({"libc.so.6"});
    ASSERT_TRUE(library.Loaded());
    void (*missing)() = nullptr;
    EXPECT_FALSE(library.Bind(missing, "drelk_no_such_function"));
    EXPECT_FALSE(library.Bind(missing, "drelk_another_missing_function"));
    EXPECT_EQ(library.Error(), "libc.so.6 has no drelk_no_such_function");
    std::size_t (*length)(const char*) = nullptr;
    EXPECT_TRUE(library.Bind(length, "strlen"));
}
