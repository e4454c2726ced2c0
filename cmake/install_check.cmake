# Installs the build into a folder of its own and checks what a package would hold: the wallet
# core's library only in the program's private folder, where the installed program finds it,
# a program that links none of the libraries it opens after its window shows, and a desktop
# entry and AppStream metainfo that their validators accept. The build tree's program is
# checked to find the build's library the same way.
# cmake -DBUILD_DIR=<build> -DDESTDIR=<folder> -DPREFIX=<prefix> -DBINDIR=<full bindir>
#       -DLIBDIR=<full libdir> -DDATADIR=<full datadir> -DBUILD_PROGRAM=<the build's program>
#       -DBUILD_LIBRARY=<the build's libdwc.so> -DOBJDUMP=<objdump> -P install_check.cmake
foreach(variable BUILD_DIR DESTDIR PREFIX BINDIR LIBDIR DATADIR BUILD_PROGRAM BUILD_LIBRARY
                 OBJDUMP)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "install_check: ${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${DESTDIR}")
set(ENV{DESTDIR} "${DESTDIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(program "${DESTDIR}${BINDIR}/kesto-wallet")
set(private_library "${DESTDIR}${LIBDIR}/kesto-wallet/libdwc.so")
foreach(file "${program}" "${private_library}")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# A library directly in the library folder would be public, for every program's linker.
file(GLOB public_libraries "${DESTDIR}${LIBDIR}/*.so*")
if(public_libraries)
    message(FATAL_ERROR "public libraries installed: ${public_libraries}")
endif()

# The loader finds the library through the program's RUNPATH: the first folder there that holds
# one must be `library`'s. An empty entry is the working folder, searched before the
# system's folders for every library the program loads.
function(check_finds_library program library)
    file(READ_ELF "${program}" RUNPATH runpath)
    if(runpath MATCHES "^:|::|:$")
        message(FATAL_ERROR "${program}'s RUNPATH (${runpath}) has an empty entry")
    endif()
    string(REPLACE ":" ";" folders "${runpath}")
    get_filename_component(program_folder "${program}" DIRECTORY)
    file(REAL_PATH "${library}" expected)
    set(loaded "")
    foreach(folder IN LISTS folders)
        string(REPLACE "$ORIGIN" "${program_folder}" folder "${folder}")
        if(NOT loaded AND EXISTS "${folder}/libdwc.so")
            file(REAL_PATH "${folder}/libdwc.so" loaded)
        endif()
    endforeach()
    if(NOT loaded STREQUAL expected)
        message(FATAL_ERROR "${program}'s RUNPATH (${runpath}) finds \"${loaded}\", "
                            "not ${expected}")
    endif()
endfunction()
# The installed program's, not the build's.
check_finds_library("${program}" "${private_library}")
check_finds_library("${BUILD_PROGRAM}" "${BUILD_LIBRARY}")

# libcurl is opened once the window shows, and OpenSSL's libssl is reached through it: linked,
# they and the libraries libcurl brings would be loaded and bound before main.
execute_process(COMMAND "${OBJDUMP}" -p "${program}" OUTPUT_VARIABLE headers
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${program}")
endif()
foreach(opened libcurl libssl)
    if(headers MATCHES "NEEDED +${opened}\\.")
        message(FATAL_ERROR "${program} links ${opened}, which it opens once its window shows")
    endif()
endforeach()

set(missing "")
find_program(desktop_file_validate desktop-file-validate)
if(desktop_file_validate)
    execute_process(COMMAND "${desktop_file_validate}"
                            "${DESTDIR}${DATADIR}/applications/org.kesto.Wallet.desktop"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "desktop-file-validate refused the desktop entry")
    endif()
else()
    list(APPEND missing desktop-file-validate)
endif()
find_program(appstreamcli appstreamcli)
if(appstreamcli)
    # Over the installed tree, so that the metainfo's desktop entry and icon are checked too;
    # without the network, which would check that its addresses answer.
    execute_process(COMMAND "${appstreamcli}" validate-tree --no-net "${DESTDIR}${PREFIX}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "appstreamcli refused the metainfo")
    endif()
else()
    list(APPEND missing appstreamcli)
endif()
if(missing)
    message("install_check: validator not found: ${missing}")
endif()
