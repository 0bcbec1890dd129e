# Declaring what the project ships and what it links.
#
#   add_deliverable_library(name SOURCES ... [LIBS ...])   -> out/lib/lib<name>.so
#   add_deliverable_program(name SOURCES ... [LIBS ...])   -> out/bin/<name>
#   add_host_program(name SOURCES ... [LIBS ...])          -> out/bin/<name> (a stand-in host)
#   add_shared_code(name SOURCES ... [LIBS ...])           -> static, position-independent
#   add_export_test(target EXPECTED file)                  -> CTest: nm -D matches the list
#   add_symbol_test(target REQUIRED file)                  -> CTest: nm finds every name
#   link_cxx_runtime_inside(target)                        -> the C++ runtime linked in
#
# LIBS are linked PRIVATE for deliverables and PUBLIC for shared code, so whatever a
# static library needs reaches the deliverable that links it.

function(_hidden_by_default target)
    set_target_properties(${target} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

function(add_deliverable_library name)
    cmake_parse_arguments(D "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} SHARED ${D_SOURCES})
    _hidden_by_default(${name})
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${OUT_LIB_DIR})
    target_link_options(${name} PRIVATE ${NO_UNDEFINED_LINK_FLAG})
    target_link_libraries(${name} PRIVATE ${D_LIBS})
endfunction()

function(add_deliverable_program name)
    cmake_parse_arguments(D "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${D_SOURCES})
    _hidden_by_default(${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${OUT_BIN_DIR})
    target_link_libraries(${name} PRIVATE ${D_LIBS})
endfunction()

function(add_host_program name)
    add_deliverable_program(${name} ${ARGN})
endfunction()

# Links the C++ runtime into the target, hidden, instead of loading its shared library.
# A process that speaks one text and exits pays for mapping and relocating libstdc++.so
# and for its start-up more than for the rest of its own start, where the phone's service
# loads its runtime once, before any request. Every module of such a process must carry
# the runtime, or the first that needs the shared one loads it for all. Nothing of it
# crosses between them: their interfaces are C types, and classes whose code and type
# information live on one side. Builds with a sanitizer or a fuzzer keep the shared
# runtime, whose allocation and locking the tools watch.
function(link_cxx_runtime_inside target)
    if(SANITIZE OR SANITIZE_THREAD OR NOT FUZZING_ENGINE STREQUAL "replay")
        return()
    endif()
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
        # the runtime's names stay inside: the library exports what it did before
        target_link_options(${target} PRIVATE LINKER:--exclude-libs,libstdc++.a:libgcc.a:libgcc_eh.a)
    endif()
endfunction()

function(add_shared_code name)
    cmake_parse_arguments(D "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${D_SOURCES})
    _hidden_by_default(${name})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(${name} PUBLIC ${D_LIBS})
endfunction()

# Runs cmake/check_names.cmake over a deliverable with a list of names.
function(_add_nm_test target mode list)
    get_filename_component(list ${list} ABSOLUTE)
    add_test(NAME ${target}.${mode}
             COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DLIST=${list}
                     -DMODE=${mode} -P ${CMAKE_SOURCE_DIR}/cmake/check_names.cmake)
endfunction()

# EXPECTED names a file with one regular expression a line (anchored; '#' comments):
# every defined dynamic symbol must match one line, and every line must match one symbol.
function(add_export_test target)
    cmake_parse_arguments(E "" "EXPECTED" "" ${ARGN})
    _add_nm_test(${target} exports ${E_EXPECTED})
endfunction()

# REQUIRED names a file in the same form: each line must match a symbol the library
# defines, exported or internal. It lists what only the built parts define, so a
# stand-in that shadows one of them fails the test.
function(add_symbol_test target)
    cmake_parse_arguments(S "" "REQUIRED" "" ${ARGN})
    _add_nm_test(${target} symbols ${S_REQUIRED})
endfunction()
