# Installs the build into a fresh temporary prefix, checks what landed there, removes it.
#   cmake -DBUILD_DIR=... -DVERSION=... -DGROFF=... -DMAN=... -DDOCDIR=... -DMANDIR=...
#         -DBINDIR=... -P check_install_tree.cmake
set(tmp "$ENV{TMPDIR}")
if(NOT tmp)
    set(tmp /tmp)
endif()
string(RANDOM LENGTH 12 suffix)
set(prefix "${tmp}/vt_install_tree_${suffix}")

set(failures "")
macro(fail message)
    string(APPEND failures "  ${message}\n")
endmacro()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    fail("cmake --install failed: ${err}")
endif()

foreach(program vtlinstall vtlconv1 vtlimage instpack)
    set(binary ${prefix}/${BINDIR}/${program})
    if(NOT EXISTS ${binary})
        fail("${BINDIR}/${program} is missing")
        continue()
    endif()
    execute_process(COMMAND ${binary} --version RESULT_VARIABLE rc OUTPUT_VARIABLE out
        ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out STREQUAL "${program} (Vantrel disk tools) ${VERSION}\n"
       OR NOT err STREQUAL "")
        fail("${program} --version: status ${rc}, \"${out}\", \"${err}\"")
    endif()
endforeach()
# The system's install command keeps its name, installed and in the build tree.
if(EXISTS ${prefix}/${BINDIR}/install)
    fail("${BINDIR}/install is installed")
endif()
if(EXISTS ${BUILD_DIR}/bin/install OR IS_SYMLINK ${BUILD_DIR}/bin/install)
    fail("the build tree has bin/install")
endif()

foreach(page man1/vtlinstall.1 man1/vtlconv1.1 man1/vtlimage.1 man1/instpack.1
             man5/install.inf.5 man5/vtlanswers.5)
    set(file ${prefix}/${MANDIR}/${page})
    if(NOT EXISTS ${file})
        fail("${MANDIR}/${page} is missing")
        continue()
    endif()
    # groff with every warning on: no warning at all.
    execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${file}
        RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
        fail("${page}: groff warns: ${err}")
    endif()
    # man renders it with its NAME line.
    get_filename_component(name ${page} NAME)
    string(REGEX REPLACE "\\.[15]$" "" name ${name})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env MANPAGER=cat PAGER=cat MANWIDTH=80
                            ${MAN} -l ${file}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "NAME\n +${name} +- ")
        fail("${page}: man -l gives status ${rc}: ${err}")
    endif()
endforeach()

if(NOT EXISTS ${prefix}/${DOCDIR}/README.md)
    fail("${DOCDIR}/README.md is missing")
endif()

file(REMOVE_RECURSE ${prefix})
if(failures)
    message(FATAL_ERROR "The install tree is not right:\n${failures}")
endif()
message(STATUS "installed and checked: 4 programs, 5 manual pages, the README")
