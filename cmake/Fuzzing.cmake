# Fuzz targets: one LLVMFuzzerTestOneInput per parser of outside input.
#
#   add_fuzz_target(name SOURCES ... [LIBS ...] CORPUS dir [MALLOC_LIMIT_MB n])
#
# With g++ (FUZZING_ENGINE=replay) the target links a main that feeds it every file of its
# seed corpus, and runs as a CTest case. With clang (FUZZING_ENGINE=libfuzzer, the fuzz
# preset used by scripts/fuzz) it links libFuzzer and joins the fuzz_targets target.
# Both runs fail on one allocation above MALLOC_LIMIT_MB (default 512 MiB), so a find about
# memory in the corpus fails again if its fault comes back.
if(FUZZING_ENGINE STREQUAL "libfuzzer")
    add_custom_target(fuzz_targets)
    add_compile_options(-fsanitize=fuzzer-no-link)
    file(REMOVE ${CMAKE_BINARY_DIR}/fuzz_targets.txt)
endif()

function(add_fuzz_target name)
    cmake_parse_arguments(F "" "CORPUS;MALLOC_LIMIT_MB" "SOURCES;LIBS" ${ARGN})
    get_filename_component(corpus ${F_CORPUS} ABSOLUTE)
    if(NOT F_MALLOC_LIMIT_MB)
        set(F_MALLOC_LIMIT_MB 512)
    endif()
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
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
