# Helpers shared by the folders' CMakeLists.

# Adds a folder when it has a CMakeLists.txt.
function(torvane_add_optional_subdirectory dir)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
        add_subdirectory(${dir})
    endif()
endfunction()

# torvane_library(NAME [ENGINE] [DEPS lib...] [SOURCES file...])
# A static library of the folder's sources: every .c and .cpp file except
# tests (*_test.cpp) and fuzz targets (*_fuzz.cpp), unless SOURCES names them.
# The project root is the include root ("foundation/zk_core.h").
# ENGINE marks a library that must never link Qt.
function(torvane_library name)
    cmake_parse_arguments(ARG "ENGINE" "" "DEPS;SOURCES" ${ARGN})
    if(ARG_SOURCES)
        set(sources ${ARG_SOURCES})
    else()
        file(GLOB sources CONFIGURE_DEPENDS
            "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
        list(FILTER sources EXCLUDE REGEX "_(test|fuzz)\\.cpp$")
    endif()
    if(NOT sources)
        # A folder whose code has not arrived yet: an empty interface library
        # keeps the targets that depend on it linkable.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    else()
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
    if(ARG_ENGINE)
        set_property(GLOBAL APPEND PROPERTY TORVANE_ENGINE_TARGETS ${name})
    endif()
endfunction()

# torvane_tests(NAME DEPS lib... [LABELS label])
# One GoogleTest binary of the folder's *_test.cpp files, registered with
# CTest. Label "engine": also run under AddressSanitizer + UBSan. Label
# "threading": an engine binary that also runs under ThreadSanitizer. Label
# "gui": release build only.
function(torvane_tests name)
    cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        TORVANE_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata")
    list(LENGTH ARG_LABELS nlabels)
    if(nlabels GREATER 1)
        message(FATAL_ERROR "${name}: one label per test binary (CTest's discovery splits lists)")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# Fails the configure step when an engine library links Qt, directly or
# through its dependencies.
function(torvane_check_engine_has_no_qt)
    get_property(targets GLOBAL PROPERTY TORVANE_ENGINE_TARGETS)
    foreach(t IN LISTS targets)
        set(queue ${t})
        set(seen "")
        while(queue)
            list(POP_FRONT queue cur)
            if(cur IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${cur})
            if(cur MATCHES "^Qt[56]?::")
                message(FATAL_ERROR "Engine library ${t} links ${cur}; the engine must not depend on Qt.")
            endif()
            if(TARGET ${cur})
                get_target_property(type ${cur} TYPE)
                if(type STREQUAL "INTERFACE_LIBRARY")
                    get_target_property(libs ${cur} INTERFACE_LINK_LIBRARIES)
                else()
                    get_target_property(libs ${cur} LINK_LIBRARIES)
                endif()
                if(libs)
                    list(APPEND queue ${libs})
                endif()
            endif()
        endwhile()
    endforeach()
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt (the
# tools and benchmarks, one per subfolder).
function(torvane_add_subfolders)
    file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
    foreach(d IN LISTS dirs)
        if(IS_DIRECTORY "${d}" AND EXISTS "${d}/CMakeLists.txt")
            add_subdirectory("${d}")
        endif()
    endforeach()
endfunction()
