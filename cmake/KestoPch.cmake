# Precompiled headers that follow a system update.
#
# A package update gives the headers it replaces the package's own time, older than the build,
# so ninja sees nothing to rebuild: a PCH then keeps the old text of a header, or clang refuses
# it ("has been modified since the precompiled header was built: mtime changed"). Two remedies:
# - every PCH includes a header that holds a fingerprint of the compiler's header folders (each
#   file's path, time and size), rewritten only when a file there is added, removed or
#   replaced, so that a header whose text or time changed rebuilds every PCH;
# - with clang, a header whose time alone moved is compared by its text instead.
# kesto_pch_follow_system_headers(): run once every target is defined.
function(kesto_pch_follow_system_headers)
    # The compiler's own folders, less those inside another (/usr/include holds most).
    set(folders "")
    foreach(folder IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
        set(inside FALSE)
        foreach(other IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
            string(FIND "${folder}" "${other}/" at)
            if(at EQUAL 0)
                set(inside TRUE)
            endif()
        endforeach()
        if(NOT inside AND IS_DIRECTORY "${folder}")
            list(APPEND folders "${folder}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES folders)

    set(stamp "${PROJECT_BINARY_DIR}/kesto_system_headers.h")
    set(script "${PROJECT_SOURCE_DIR}/cmake/system_headers_stamp.cmake")
    execute_process(COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${stamp}" "-DDIRECTORIES=${folders}"
                            -P "${script}")
    # A custom target runs on every build; ninja rebuilds what includes the stamp only when the
    # script rewrote it.
    add_custom_target(kesto_system_headers
        COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${stamp}" "-DDIRECTORIES=${folders}" -P "${script}"
        BYPRODUCTS "${stamp}"
        COMMENT "Looking for changed system headers" VERBATIM)

    set(directories "${PROJECT_SOURCE_DIR}")
    while(directories)
        list(POP_FRONT directories directory)
        get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
        get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(headers ${target} PRECOMPILE_HEADERS)
            get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
            if(headers)
                target_precompile_headers(${target} PRIVATE "${stamp}")
                add_dependencies(${target} kesto_system_headers)
            endif()
            if((headers OR reused) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
                target_compile_options(${target} PRIVATE
                    $<$<COMPILE_LANGUAGE:CXX>:-fpch-validate-input-files-content>)
            endif()
        endforeach()
    endwhile()
endfunction()
