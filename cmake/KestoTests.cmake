# The script with which ctest asks a test program for its suites (see kesto_add_test_suite).
set(KESTO_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/test_suites.cmake")
# The seconds after which ctest ends a suite as hung: many times what the slowest suite takes
# under the sanitizers on two busy cores (docs/DEVELOPING.md, "Build and test times"), so that
# only a hang reaches it. One figure for every suite: none needs more.
set(KESTO_SUITE_TIMEOUT 300)

if(KESTO_TESTS AND NOT KESTO_FUZZ)
    # The status ctest reads as skipped, and main() for the programs without one of their own.
    add_library(kesto_ctest_status INTERFACE)
    target_include_directories(kesto_ctest_status INTERFACE "${CMAKE_CURRENT_LIST_DIR}/include")
    add_library(kesto_test_main STATIC "${CMAKE_CURRENT_LIST_DIR}/test_main.cpp")
    target_link_libraries(kesto_test_main PRIVATE GTest::gtest kesto_ctest_status)

    # The headers every test program leans on, compiled once for all of them.
    add_library(kesto_test_pch STATIC "${CMAKE_CURRENT_LIST_DIR}/pch.cpp")
    # One PCH serves libraries and programs alike only if all compile with the same code model.
    set_target_properties(kesto_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_link_libraries(kesto_test_pch PUBLIC GTest::gtest GTest::gmock nlohmann_json::nlohmann_json)
    target_precompile_headers(kesto_test_pch PUBLIC
        <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>
        <string> <vector> <map> <optional> <span> <cstdint>)
endif()

# kesto_test_reuse_pch(<target> <pch target>): <target> compiles with the precompiled headers of
# <pch target> instead of its own, and with its code model, which the PCH must share.
function(kesto_test_reuse_pch target pch_target)
    target_precompile_headers(${target} REUSE_FROM ${pch_target})
    get_target_property(pic ${pch_target} POSITION_INDEPENDENT_CODE)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ${pic})
endfunction()

# kesto_add_test_suite(NAME <area>.<module>
#                      SOURCES <files...>
#                      LIBRARIES <libraries...>
#                      [INCLUDE_DIRECTORIES <directories...>]
#                      [DEFINITIONS <definitions...>]
#                      [PCH_FROM <target>] [LABEL <label>] [OWN_MAIN])
# Builds the test program <area>_<module>_tests and registers one ctest test per GoogleTest
# suite, <area>.<module>.<Suite>, labelled <label> (by default <module>). A module may be a path
# of folders written with dots, e.g. app.services.bridge.
# A suite runs in one process: starting a program costs more than most tests (the sanitizers, Qt
# and its fonts), and a suite's tests may share a costly fixture (a local bridge, regtest nodes)
# set up once per process. A suite shows as skipped when all its tests were.
# PCH_FROM: the program compiles with the precompiled headers of that target.
# OWN_MAIN: main() comes from LIBRARIES (the application's tests start a QApplication first)
# instead of cmake/test_main.cpp; it ends with kesto::test::ctestStatus.
function(kesto_add_test_suite)
    cmake_parse_arguments(PARSE_ARGV 0 arg "OWN_MAIN" "NAME;PCH_FROM;LABEL"
                          "SOURCES;LIBRARIES;INCLUDE_DIRECTORIES;DEFINITIONS")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "kesto_add_test_suite: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT arg_NAME MATCHES "^[a-z0-9_]+\\.([a-z0-9_.]+)$")
        message(FATAL_ERROR "kesto_add_test_suite: NAME '${arg_NAME}' is not <area>.<module>")
    endif()
    set(module "${CMAKE_MATCH_1}")
    if(arg_LABEL)
        set(module "${arg_LABEL}")
    endif()
    if(NOT arg_SOURCES)
        message(FATAL_ERROR "kesto_add_test_suite: ${arg_NAME} has no SOURCES")
    endif()

    string(REPLACE "." "_" target "${arg_NAME}_tests")
    add_executable(${target} ${arg_SOURCES})
    # Compiled in batches of sources: a test program's files share most of what they parse and
    # instantiate (GoogleTest, Qt, the fixtures), which a batch does once instead of per file.
    # Names local to one test file must therefore differ from those of the others beside it.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} kesto_ctest_status)
    if(NOT arg_OWN_MAIN)
        target_link_libraries(${target} PRIVATE kesto_test_main)
    endif()
    target_include_directories(${target} PRIVATE ${arg_INCLUDE_DIRECTORIES})
    target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
    if(arg_PCH_FROM)
        kesto_test_reuse_pch(${target} ${arg_PCH_FROM})
    endif()

    # ctest asks the program for its suites when the program is newer than the last answer.
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    string(CONCAT include_content
        "set(program [==[$<TARGET_FILE:${target}>]==])\n"
        "set(suites_file [==[${base}_suites.cmake]==])\n"
        "if(NOT EXISTS \"\${program}\")\n"
        "    add_test([==[${arg_NAME}.NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
        "else()\n"
        "    if(NOT EXISTS \"\${suites_file}\" OR\n"
        "       NOT \"\${suites_file}\" IS_NEWER_THAN \"\${program}\" OR\n"
        "       NOT \"\${suites_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
        "        include([==[${KESTO_TEST_SUITES_SCRIPT}]==])\n"
        "        kesto_write_suite_tests(PROGRAM \"\${program}\" PREFIX [==[${arg_NAME}.]==]\n"
        "            LABEL [==[${module}]==] TIMEOUT ${KESTO_SUITE_TIMEOUT}\n"
        "            WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
        "            CTEST_FILE \"\${suites_file}\")\n"
        "    endif()\n"
        "    include(\"\${suites_file}\")\n"
        "endif()\n")
    file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${include_content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# One test program per folder under a library's tests/, so that each module's tests
# build and fail on their own.  kesto_add_module_tests(<prefix> <tests dir> <libraries...>)
function(kesto_add_module_tests prefix tests_dir)
    if(NOT KESTO_TESTS OR KESTO_FUZZ)
        return()
    endif()
    set(definitions
        KESTO_TEST_DATA_DIR="${tests_dir}/data"
        KESTO_WALLETS_DIR="${PROJECT_SOURCE_DIR}/walletdat/tests/data/wallets")

    # tests/support/ holds helpers (fixtures, a regtest node) shared by the library's test
    # programs; built once as a library of its own.
    file(GLOB support_sources CONFIGURE_DEPENDS "${tests_dir}/support/*.cpp")
    set(support "")
    if(support_sources AND NOT KESTO_TSAN)
        set(support "${prefix}_test_support")
        add_library(${support} STATIC ${support_sources})
        target_link_libraries(${support} PUBLIC ${ARGN} kesto_test_pch)
        target_include_directories(${support} PUBLIC "${tests_dir}")
        target_compile_definitions(${support} PRIVATE ${definitions})
        kesto_test_reuse_pch(${support} kesto_test_pch)
    endif()

    file(GLOB module_dirs CONFIGURE_DEPENDS LIST_DIRECTORIES true "${tests_dir}/*")
    foreach(dir IN LISTS module_dirs)
        if(NOT IS_DIRECTORY "${dir}")
            continue()
        endif()
        file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
        if(NOT sources)
            continue()
        endif()
        get_filename_component(module "${dir}" NAME)
        if(module STREQUAL "support" OR module STREQUAL "data")
            continue()
        endif()
        # ThreadSanitizer builds carry only the concurrency tests.
        if(KESTO_TSAN AND NOT module STREQUAL "concurrency")
            continue()
        endif()
        kesto_add_test_suite(NAME ${prefix}.${module} SOURCES ${sources}
                             LIBRARIES ${support} ${ARGN} kesto_test_pch
                             INCLUDE_DIRECTORIES "${tests_dir}" DEFINITIONS ${definitions}
                             PCH_FROM kesto_test_pch)
    endforeach()
endfunction()
