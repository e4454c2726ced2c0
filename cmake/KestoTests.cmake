# The headers every test program leans on, compiled once for all of them.
if(KESTO_TESTS AND NOT KESTO_FUZZ)
    include(GoogleTest)
    add_library(kesto_test_pch STATIC "${CMAKE_CURRENT_LIST_DIR}/test_pch.cpp")
    # One PCH serves libraries and programs alike only if all compile with the same code model.
    set_target_properties(kesto_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_link_libraries(kesto_test_pch PUBLIC GTest::gtest GTest::gmock nlohmann_json::nlohmann_json)
    target_precompile_headers(kesto_test_pch PUBLIC
        <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>
        <string> <vector> <map> <optional> <span> <cstdint>)
endif()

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
        target_precompile_headers(${support} REUSE_FROM kesto_test_pch)
        set_target_properties(${support} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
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
        set(target "${prefix}_${module}_tests")
        add_executable(${target} ${sources})
        target_link_libraries(${target} PRIVATE ${support} ${ARGN} kesto_test_pch GTest::gtest_main)
        target_include_directories(${target} PRIVATE "${tests_dir}")
        target_compile_definitions(${target} PRIVATE ${definitions})
        target_precompile_headers(${target} REUSE_FROM kesto_test_pch)
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        # A skipped test (no litecoind, no room for a mapping) shows as skipped, not passed.
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}.${module}."
                             PROPERTIES LABELS "${module}" SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    endforeach()
endfunction()
