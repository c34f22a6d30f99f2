# Configures the sources into BUILD_DIR (made afresh) with GoogleTest out of reach, builds the
# four programs and checks them. The directory stays, so that a later run builds only what
# changed.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DGENERATOR=... -DCOMPILER=... -DLAUNCHER=...
#         -DBUILD_TYPE=... -DSANITIZE=... -P check_packaging_build.cmake
set(build "${BUILD_DIR}")
file(REMOVE ${build}/CMakeCache.txt)

set(failures "")
macro(fail message)
    string(APPEND failures "  ${message}\n")
endmacro()

set(options -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${COMPILER}
            -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DVT_SANITIZE=${SANITIZE} -DVT_BENCH=OFF
            -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
if(LAUNCHER)
    list(APPEND options -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${options}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    fail("configuring without GoogleTest failed: ${err}")
elseif(NOT out MATCHES "GoogleTest was not found: the tests are off")
    fail("the configuration does not say that the tests are off: ${out}")
else()
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --parallel 2
                            --target install_program vtlconv1 vtlimage instpack
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        fail("the build failed: ${out}${err}")
    endif()
    foreach(program vtlinstall vtlconv1 vtlimage instpack)
        execute_process(COMMAND ${build}/bin/${program} --version
            RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT rc EQUAL 0 OR NOT out MATCHES "^${program} ")
            fail("bin/${program} --version: status ${rc}, \"${out}\", \"${err}\"")
        endif()
    endforeach()
    if(EXISTS ${build}/tests)
        fail("tests were built")
    endif()
endif()
if(failures)
    message(FATAL_ERROR "The build without GoogleTest:\n${failures}")
endif()
