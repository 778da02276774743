# Small helpers shared by the project's CMake files.

# Adds every immediate sub-folder of the current source folder that has a CMakeLists.txt,
# in the order given, so that each subsystem can arrive on its own.
function(drelk_add_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

# Every test carries one of three labels, so that a part of the suite can be run on its own
# (ctest -L unit), and a time limit in seconds, so that a test that hangs fails instead of
# holding up the run: unit tests (programs without a window), window tests (the Qt program
# offscreen) and end-to-end tests (the built program on a display server).
set(DRELK_UNIT_TIMEOUT 300)
set(DRELK_WINDOW_TIMEOUT 600)
set(DRELK_E2E_TIMEOUT 300)

# drelk_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest program, its tests registered with CTest one by one.
function(drelk_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES ENVIRONMENT "DRELK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                                    LABELS unit TIMEOUT ${DRELK_UNIT_TIMEOUT})
endfunction()

# drelk_label_tests(LABEL TIMEOUT): gives every test of the current folder that has no label yet
# LABEL and the time limit TIMEOUT (a test's own longer or shorter limit stays).
function(drelk_label_tests label timeout)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} LABELS labels)
        if(NOT labels)
            set_tests_properties(${test} PROPERTIES LABELS ${label})
        endif()
        get_test_property(${test} TIMEOUT limit)
        if(NOT limit)
            set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
        endif()
    endforeach()
endfunction()

# drelk_add_benchmark(NAME SOURCES a.cpp LIBS lib1)
function(drelk_add_benchmark name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# drelk_add_fuzzer(NAME SOURCES a.cpp LIBS lib1)
# A libFuzzer target; its seed corpus lives in tests/fuzz/corpus/NAME.
function(drelk_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
