# Run by ctest before the tests (see kesto_add_test_suite): asks a test program for its tests and
# writes one ctest test per GoogleTest suite to the file CTEST_FILE, which ctest then reads; each
# ends as failed after TIMEOUT seconds.
# kesto_write_suite_tests(PROGRAM <file> PREFIX <name prefix> LABEL <label> TIMEOUT <seconds>
#                         WORKING_DIRECTORY <folder> CTEST_FILE <file>)
function(kesto_write_suite_tests)
    cmake_parse_arguments(PARSE_ARGV 0 arg ""
                          "PROGRAM;PREFIX;LABEL;TIMEOUT;WORKING_DIRECTORY;CTEST_FILE" "")
    execute_process(COMMAND "${arg_PROGRAM}" --gtest_list_tests
                    WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}"
                    TIMEOUT 120
                    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${arg_PROGRAM} could not list its tests (${status}):\n${errors}")
    endif()

    # A suite is an unindented line "Suite." or "Instance/Suite/0.  # TypeParam = ..."; matched
    # in the whole text, as a parameter's printed value may hold a semicolon, a list's separator.
    string(REGEX MATCHALL "\n[^ \n.#;]+\\." heads "\n${listing}")
    set(suites "")
    foreach(head IN LISTS heads)
        string(REGEX REPLACE "^\n(.*)\\.$" "\\1" suite "${head}")
        list(APPEND suites "${suite}")
    endforeach()
    if(NOT suites)
        message(FATAL_ERROR "${arg_PROGRAM} lists no tests:\n${listing}")
    endif()

    set(content "")
    foreach(suite IN LISTS suites)
        set(name "${arg_PREFIX}${suite}")
        # 77: every test of the suite was skipped and none failed (see ctest_status.h).
        string(APPEND content
            "add_test([==[${name}]==] [==[${arg_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${arg_LABEL}]==]"
            " WORKING_DIRECTORY [==[${arg_WORKING_DIRECTORY}]==] SKIP_RETURN_CODE 77"
            " TIMEOUT ${arg_TIMEOUT})\n")
    endforeach()
    file(WRITE "${arg_CTEST_FILE}" "${content}")
endfunction()
