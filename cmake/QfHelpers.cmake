# Warnings for everything that is ours.
set(QF_WARNINGS -Wall -Wextra -Werror)

# Options for the test programs' own code only (the sanitizer preset compiles it unoptimised:
# most of its build time is the tests, and the game they run keeps its own optimisation).
set(QF_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options added to the test programs' code")

# A file every otherwise empty library can hold, so a subsystem may start with no sources.
set(QF_EMPTY_SOURCE ${CMAKE_BINARY_DIR}/qf_empty.cpp)
if(NOT EXISTS ${QF_EMPTY_SOURCE})
    file(WRITE ${QF_EMPTY_SOURCE} "// placeholder for a subsystem without sources yet\n")
endif()

# qf_subsystem(<name> [FP_STRICT])
# One static library per folder of src/: every .cpp below src/<name>/ goes in.
function(qf_subsystem name)
    cmake_parse_arguments(ARG "FP_STRICT" "" "" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.c)
    if(NOT sources)
        set(sources ${QF_EMPTY_SOURCE})
    endif()
    add_library(qf_${name} STATIC ${sources})
    target_include_directories(qf_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(qf_${name} PRIVATE ${QF_WARNINGS})
    target_link_libraries(qf_${name} PUBLIC Threads::Threads)
    if(ARG_FP_STRICT)
        # Several behaviours hold only in 32-bit float computed step by step.
        target_compile_options(qf_${name} PRIVATE -ffp-contract=off -fno-fast-math)
    endif()
endfunction()

# qf_test_executable(<name> <label> <sources...>)
function(qf_test_executable name label)
    add_executable(${name} ${ARGN})
    target_compile_options(${name} PRIVATE ${QF_WARNINGS} ${QF_TEST_COMPILE_OPTIONS})
    target_link_libraries(${name} PRIVATE qf_testmain qf_all)
    if(TARGET qf_tools)
        target_link_libraries(${name} PRIVATE qf_tools)
    endif()
    # QF_TEST_ENVIRONMENT_<name>: the environment its tests run in, when set.
    set(environment)
    if(DEFINED QF_TEST_ENVIRONMENT_${name})
        set(environment ENVIRONMENT "${QF_TEST_ENVIRONMENT_${name}}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${label} ${environment}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
