# Fuzz targets: one LLVMFuzzerTestOneInput per parser of outside input.
#
#   add_fuzz_target(name SOURCES ... [LIBS ...] CORPUS dir HOST task|java|worker
#                   [MALLOC_LIMIT_MB n])
#
# With g++ (FUZZING_ENGINE=replay) the target links a main that feeds it every file of its
# seed corpus, and runs as a CTest case. With clang (FUZZING_ENGINE=libfuzzer, the fuzz
# preset used by scripts/fuzz) it links libFuzzer and joins the fuzz_targets target.
# Both runs fail on one allocation above MALLOC_LIMIT_MB (default 512 MiB), so a find about
# memory in the corpus fails again if its fault comes back.
#
# HOST names the stack the code gets where it really runs, and every input runs on a
# thread with that stack (fuzz/host_stack.cpp): task, the image-to-PDF engine's job task
# (128 KiB); java, a Java thread or a thread an engine starts with the platform's default
# attributes (1 MiB); worker, a worker thread of one of the device programs (256 KiB).
# The corpus replay (g++) gives exactly these sizes. Under clang's AddressSanitizer with
# libFuzzer's coverage frames are larger still (the PDF object parser takes some 700 bytes
# a nesting level there, under 655 in the replay, 128 unsanitised), and depths that are
# bounded and fit the replay would overflow; there each runner gets twice the size, which
# unbounded recursion still overruns.
set(FUZZ_HOST_STACK_task 131072)
set(FUZZ_HOST_STACK_java 1048576)
set(FUZZ_HOST_STACK_worker 262144)
set(FUZZ_HOST_STACK_SCALE 1)
if(FUZZING_ENGINE STREQUAL "libfuzzer")
    add_custom_target(fuzz_targets)
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(FUZZ_HOST_STACK_SCALE 2)
    file(REMOVE ${CMAKE_BINARY_DIR}/fuzz_targets.txt)
endif()

function(add_fuzz_target name)
    cmake_parse_arguments(F "" "CORPUS;MALLOC_LIMIT_MB;HOST" "SOURCES;LIBS" ${ARGN})
    get_filename_component(corpus ${F_CORPUS} ABSOLUTE)
    if(NOT DEFINED FUZZ_HOST_STACK_${F_HOST})
        message(FATAL_ERROR "${name}: HOST must be task, java or worker")
    endif()
    if(NOT F_MALLOC_LIMIT_MB)
        set(F_MALLOC_LIMIT_MB 512)
    endif()
    add_executable(${name} ${F_SOURCES})
    # The target's entry is renamed so that the host-stack runner can stand in front of it.
    target_compile_definitions(${name} PRIVATE LLVMFuzzerTestOneInput=FuzzTargetOneInput)
    target_link_libraries(${name} PRIVATE ${F_LIBS} fuzz_host_${F_HOST})
    set_target_properties(${name} PROPERTIES FUZZ_CORPUS ${corpus})
    if(FUZZING_ENGINE STREQUAL "libfuzzer")
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        add_dependencies(fuzz_targets ${name})
        # scripts/fuzz reads this list to find each target and its corpus.
        file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${name} ${corpus} ${F_MALLOC_LIMIT_MB}\n")
    else()
        target_link_libraries(${name} PRIVATE fuzz_replay_main)
        # The replay runs with a private /tmp that must be empty afterwards (a target
        # removes its scratch files), and a target that logs every run, which floods a
        # fuzzing session's output, fails on its first log line.
        add_no_leftovers_test(${name}.corpus
            COMMAND $<TARGET_FILE:${name}> -malloc_limit_mb=${F_MALLOC_LIMIT_MB} ${corpus})
        set_tests_properties(${name}.corpus PROPERTIES FAIL_REGULAR_EXPRESSION "(^|\n)[VDIWEF]/[^ \n]*: ")
    endif()
endfunction()

# The three runners, compiled once each; fuzz/CMakeLists.txt calls this before the targets.
function(add_fuzz_host_runners)
    find_package(Threads REQUIRED)
    foreach(host task java worker)
        math(EXPR bytes "${FUZZ_HOST_STACK_${host}} * ${FUZZ_HOST_STACK_SCALE}")
        add_library(fuzz_host_${host} OBJECT ${CMAKE_SOURCE_DIR}/fuzz/host_stack.cpp)
        target_compile_definitions(fuzz_host_${host} PRIVATE FUZZ_HOST_STACK_BYTES=${bytes})
        target_link_libraries(fuzz_host_${host} PUBLIC Threads::Threads)
    endforeach()
endfunction()
