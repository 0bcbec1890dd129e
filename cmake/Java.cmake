# Java classes and JVM tests of the JNI natives.
#
#   add_java_classes(name SOURCES ... [CLASSPATH other_java_targets ...])
#       javac -h into the build tree; the target carries JAVA_CLASS_DIR and JNI_HEADER_DIR.
#   target_jni_headers(native_target java_target ...)
#       compiles the generated headers into the natives: a native whose signature differs
#       from the Java declaration is a conflicting declaration of a C function, and the
#       build fails.
#   add_jni_test_library(name SOURCES ... [LIBS ...])
#       a native library used only by JVM tests (kept out of out/lib).
#   add_jvm_test(NAME name MAIN_CLASS cls CLASSES java_targets ... [NATIVES targets ...] [ARGS ...])
#       runs java -Xcheck:jni as a CTest case; a JNI check warning fails it.
find_package(Java 17 REQUIRED COMPONENTS Development Runtime)

# jni.h comes from the JDK that javac belongs to; the natives link no JVM library.
get_filename_component(_javac_real ${Java_JAVAC_EXECUTABLE} REALPATH)
get_filename_component(_jdk_home ${_javac_real} DIRECTORY)
get_filename_component(_jdk_home ${_jdk_home} DIRECTORY)
find_path(JNI_HEADER_PATH jni.h PATHS ${_jdk_home}/include NO_DEFAULT_PATH REQUIRED)
set(JNI_INCLUDE_DIRS ${JNI_HEADER_PATH} ${JNI_HEADER_PATH}/linux)

set(JNI_TEST_LIB_DIR ${CMAKE_BINARY_DIR}/jnitest/lib)

function(add_java_classes name)
    cmake_parse_arguments(J "" "" "SOURCES;CLASSPATH" ${ARGN})
    set(classes ${CMAKE_CURRENT_BINARY_DIR}/${name}.classes)
    set(headers ${CMAKE_CURRENT_BINARY_DIR}/${name}.jni)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.stamp)
    set(cp "")
    set(deps "")
    # Read at generation time, so a class path may name a target defined later.
    foreach(other ${J_CLASSPATH})
        list(APPEND cp "$<TARGET_PROPERTY:${other},JAVA_CLASS_DIR>")
        list(APPEND deps ${other})
    endforeach()
    set(cp_arg "")
    if(cp)
        string(REPLACE ";" ":" cp_joined "${cp}")
        set(cp_arg -cp ${cp_joined})
    endif()
    set(sources "")
    foreach(src ${J_SOURCES})
        get_filename_component(abs ${src} ABSOLUTE)
        list(APPEND sources ${abs})
    endforeach()
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${classes} ${headers}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${classes} ${headers}
        COMMAND ${Java_JAVAC_EXECUTABLE} -Xlint:all -encoding UTF-8 -d ${classes} -h ${headers}
                ${cp_arg} ${sources}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${sources} ${deps}
        COMMENT "javac ${name}"
        VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${stamp})
    if(deps)
        add_dependencies(${name} ${deps})
    endif()
    set_target_properties(${name} PROPERTIES JAVA_CLASS_DIR ${classes} JNI_HEADER_DIR ${headers})
endfunction()

function(target_jni_headers target)
    target_include_directories(${target} PRIVATE ${JNI_INCLUDE_DIRS})
    foreach(java ${ARGN})
        get_target_property(dir ${java} JNI_HEADER_DIR)
        target_include_directories(${target} PRIVATE ${dir})
        add_dependencies(${target} ${java})
    endforeach()
endfunction()

function(add_jni_test_library name)
    add_deliverable_library(${name} ${ARGN})
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${JNI_TEST_LIB_DIR})
    target_include_directories(${name} PRIVATE ${JNI_INCLUDE_DIRS})
endfunction()

function(add_jvm_test)
    cmake_parse_arguments(T "" "NAME;MAIN_CLASS" "CLASSES;NATIVES;ARGS;ENVIRONMENT" ${ARGN})
    set(cp "")
    foreach(java ${T_CLASSES})
        list(APPEND cp "$<TARGET_PROPERTY:${java},JAVA_CLASS_DIR>")
    endforeach()
    string(REPLACE ";" ":" cp "${cp}")
    set(env ${T_ENVIRONMENT} "SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    if(SANITIZE)
        # The JVM handles SIGSEGV itself and keeps memory until exit.
        list(APPEND env "LD_PRELOAD=${SANITIZER_PRELOAD}"
                        "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1"
                        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
    add_test(NAME ${T_NAME}
             COMMAND ${Java_JAVA_EXECUTABLE} -Xcheck:jni
                     -Djava.library.path=${JNI_TEST_LIB_DIR}:${OUT_LIB_DIR}
                     -cp ${cp} ${T_MAIN_CLASS} ${T_ARGS})
    set_tests_properties(${T_NAME} PROPERTIES
        ENVIRONMENT "${env}"
        FAIL_REGULAR_EXPRESSION "WARNING in native method|FATAL ERROR in native method")
endfunction()
