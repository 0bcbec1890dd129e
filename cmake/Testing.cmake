# GoogleTest cases, each discovered and run by CTest in a process of its own (several
# components keep process-wide state).
#
#   add_gtest(name SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...] [WORKING_DIRECTORY dir]
#             [TEST_PREFIX prefix] [LABELS label ...])
#   prefix: tells apart builds of the same tests; label "tsan": the tests of a threaded
#   engine, which the tsan preset builds and runs under ThreadSanitizer
find_package(GTest REQUIRED)
include(GoogleTest)

set(SANITIZER_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
set(THREAD_SANITIZER_TEST_ENV "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")

# ROOMY_TMP runs the program with TMPDIR on a large tmpfs of its own, in a user and mount
# namespace of its own: sparse files of several GiB then pass a free-space check however
# full the host's disk is, and nothing outlives the run.
set(ROOMY_TMP_SCRIPT [=[d=$(mktemp -d) || exit 1
mount -t tmpfs -o size=16g roomy "$d" || exit 1
TMPDIR=$d "$@"
s=$?
umount "$d" && rmdir "$d"
exit $s]=])

function(add_gtest name)
    cmake_parse_arguments(T "ROOMY_TMP" "WORKING_DIRECTORY;TEST_PREFIX" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
    if(NOT T_WORKING_DIRECTORY)
        set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    # Tests find their bundled inputs through SOURCE_DIR.
    set(env ${T_ENVIRONMENT} "SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    if(SANITIZE)
        list(APPEND env ${SANITIZER_TEST_ENV})
    endif()
    if(SANITIZE_THREAD)
        list(APPEND env ${THREAD_SANITIZER_TEST_ENV})
    endif()
    # The environment goes in through a launcher: gtest_discover_tests flattens a list
    # given as the ENVIRONMENT property, and only its first variable would survive.
    set(launcher "${CMAKE_COMMAND};-E;env;${env}")
    if(T_ROOMY_TMP)
        list(APPEND launcher unshare --user --map-root-user --mount sh -c "${ROOMY_TMP_SCRIPT}" sh)
    endif()
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
    set(properties)
    if(T_LABELS)
        set(properties PROPERTIES LABELS "${T_LABELS}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        TEST_PREFIX "${T_TEST_PREFIX}"
        WORKING_DIRECTORY ${T_WORKING_DIRECTORY}
        ${properties})
endfunction()

# Runs a test program with a private, empty /tmp (in a user and mount namespace of its
# own, so the program sees $TMPDIR and /tmp as one fresh directory) and fails when the
# program leaves anything there: tests and fuzz targets remove their temporary files.
#
#   add_no_leftovers_test(name COMMAND program [args ...])
# A tree that itself lies under /tmp would vanish under the private /tmp: there the
# check watches a fresh TMPDIR of its own instead.
set(NO_LEFTOVERS_SCRIPT [=[case "$SOURCE_DIR/ $BUILD_DIR/" in
*/tmp/*) t=$(mktemp -d) || exit 1 ;;
*) mount -t tmpfs tmpfs /tmp || exit 1; t=/tmp ;;
esac
export TMPDIR=$t
"$@" || exit 1
left=$(ls -A "$t")
[ -z "$left" ] || { echo "left in the temporary directory:" $left; exit 1; }
[ "$t" = /tmp ] || rmdir "$t"]=])

function(add_no_leftovers_test name)
    cmake_parse_arguments(L "" "" "COMMAND" ${ARGN})
    set(env "SOURCE_DIR=${CMAKE_SOURCE_DIR}" "BUILD_DIR=${CMAKE_BINARY_DIR}")
    if(SANITIZE)
        list(APPEND env ${SANITIZER_TEST_ENV})
    endif()
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env ${env}
                     unshare --user --map-root-user --mount sh -c "${NO_LEFTOVERS_SCRIPT}" sh ${L_COMMAND})
endfunction()
