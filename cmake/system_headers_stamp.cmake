# cmake -D OUTPUT=<header> -D DIRECTORIES=<dir;dir...> -P system_headers_stamp.cmake
# Writes <header> with a fingerprint of every file under DIRECTORIES (its path, time and size),
# and rewrites it only when that fingerprint changed, so that whatever includes it is rebuilt
# exactly when a header below those folders was added, removed or replaced.
execute_process(
    COMMAND find ${DIRECTORIES} ( -type f -o -type l ) -printf "%p %T@ %s\\n"
    OUTPUT_VARIABLE listing
    ERROR_QUIET)
string(MD5 fingerprint "${listing}")
set(content "// The system headers as the precompiled headers were built from: ${fingerprint}\n")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
    if(old STREQUAL content)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
