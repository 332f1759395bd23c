# Helpers shared by the folders' CMakeLists.

# Adds a folder when it has a CMakeLists.txt.
function(torvane_add_optional_subdirectory dir)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
        add_subdirectory(${dir})
    endif()
endfunction()

# torvane_library(NAME [DEPS lib...] [SOURCES file...])
# A static library of the folder's sources: every .c and .cpp file except
# tests (*_test.cpp) and fuzz targets (*_fuzz.cpp), unless SOURCES names them.
# The project root is the include root ("foundation/zk_core.h"). Every library
# must have a row in cmake/Layers.cmake; torvane_check_layers() holds it to it.
function(torvane_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
    if(ARG_SOURCES)
        set(sources ${ARG_SOURCES})
    else()
        file(GLOB sources CONFIGURE_DEPENDS
            "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
        list(FILTER sources EXCLUDE REGEX "_(test|fuzz)\\.cpp$")
    endif()
    if(NOT sources)
        # Headers only (or a folder whose code has not arrived yet): an
        # interface library carries the include root and the dependencies.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    else()
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
    set_property(GLOBAL APPEND PROPERTY TORVANE_LIBRARIES ${name})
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
    # The tests' own code compiles without optimisation in every tree, in well
    # under half the time: what they check is the libraries, which keep their
    # tree's flags (and the sanitizers' instrumentation). Their arithmetic is
    # the same, since no tree contracts or reorders floating point.
    target_compile_options(${name} PRIVATE -O0)
    target_compile_definitions(${name} PRIVATE
        TORVANE_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata")
    list(LENGTH ARG_LABELS nlabels)
    if(nlabels GREATER 1)
        message(FATAL_ERROR "${name}: one label per test binary (CTest's discovery splits lists)")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABELS}")
    if(ARG_LABELS)
        set_property(GLOBAL APPEND PROPERTY TORVANE_TEST_LABELS ${ARG_LABELS})
        set_property(GLOBAL APPEND PROPERTY TORVANE_TESTS_${ARG_LABELS} ${name})
    endif()
endfunction()

# One target per test label (tests_engine, tests_threading, tests_gui,
# tests_gl) that builds every test binary of that label; each label has the
# target even when no binary carries it yet. Called once, at the end of the
# root CMakeLists.txt.
function(torvane_add_test_groups)
    get_property(labels GLOBAL PROPERTY TORVANE_TEST_LABELS)
    list(APPEND labels engine threading gui gl)
    list(REMOVE_DUPLICATES labels)
    foreach(label IN LISTS labels)
        get_property(binaries GLOBAL PROPERTY TORVANE_TESTS_${label})
        add_custom_target(tests_${label})
        if(binaries)
            add_dependencies(tests_${label} ${binaries})
        endif()
    endforeach()
endfunction()

# torvane_layer(NAME LAYER [QT module...])
# One row of the layer table (cmake/Layers.cmake): the library's layer and the
# Qt modules it may link (none when QT is absent).
function(torvane_layer name layer)
    set_property(GLOBAL PROPERTY TORVANE_LAYER_${name} ${layer})
    set_property(GLOBAL PROPERTY TORVANE_QT_${name} ${ARGN})
    set_property(GLOBAL APPEND PROPERTY TORVANE_LAYER_NAMES ${name})
endfunction()

# The direct link dependencies of a target, generator expressions dropped.
function(torvane_direct_deps target out)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
    else()
        get_target_property(libs ${target} LINK_LIBRARIES)
    endif()
    if(NOT libs)
        set(libs "")
    endif()
    list(FILTER libs EXCLUDE REGEX "^\\$<")
    set(${out} ${libs} PARENT_SCOPE)
endfunction()

# Fails the configure step when a library of the project has no row in the
# layer table, depends on a project library of an equal or higher layer, or
# links (directly or through any dependency) a Qt module its row does not
# allow.
function(torvane_check_layers)
    get_property(libraries GLOBAL PROPERTY TORVANE_LIBRARIES)
    foreach(t IN LISTS libraries)
        get_property(layer GLOBAL PROPERTY TORVANE_LAYER_${t})
        if("${layer}" STREQUAL "")
            message(FATAL_ERROR "Library ${t} has no row in cmake/Layers.cmake.")
        endif()
        get_property(allowed GLOBAL PROPERTY TORVANE_QT_${t})
        torvane_direct_deps(${t} direct)
        foreach(dep IN LISTS direct)
            get_property(dep_layer GLOBAL PROPERTY TORVANE_LAYER_${dep})
            if(NOT "${dep_layer}" STREQUAL "" AND NOT "${dep_layer}" LESS "${layer}")
                message(FATAL_ERROR "Library ${t} (layer ${layer}) depends on ${dep} "
                    "(layer ${dep_layer}); a library may only depend on lower layers.")
            endif()
        endforeach()
        set(queue ${direct})
        set(seen "")
        while(queue)
            list(POP_FRONT queue cur)
            if(cur IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${cur})
            if(cur MATCHES "^Qt[56]?::(.+)$")
                if(NOT CMAKE_MATCH_1 IN_LIST allowed AND NOT (CMAKE_MATCH_1 STREQUAL "Core" AND allowed))
                    if(allowed)
                        message(FATAL_ERROR "Library ${t} links ${cur}; its layer allows Qt ${allowed} only.")
                    else()
                        message(FATAL_ERROR "Library ${t} links ${cur}; it is engine code and must not use Qt.")
                    endif()
                endif()
            endif()
            if(TARGET ${cur})
                torvane_direct_deps(${cur} libs)
                list(APPEND queue ${libs})
            endif()
        endwhile()
    endforeach()
endfunction()

# torvane_benchmark(NAME SOURCES file... DEPS lib...)
# A Google Benchmark program (bench/CMakeLists.txt finds the package). NAME
# follows bench_<module>; TORVANE_TESTDATA_DIR points at testdata/. Every
# benchmark joins the target "benchmarks", which scripts/bench builds.
function(torvane_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT name MATCHES "^bench_[a-z0-9_]+$")
        message(FATAL_ERROR "Benchmark ${name}: name it bench_<module>.")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    target_compile_definitions(${name} PRIVATE
        TORVANE_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata")
    if(NOT TARGET benchmarks)
        add_custom_target(benchmarks)
    endif()
    add_dependencies(benchmarks ${name})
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
