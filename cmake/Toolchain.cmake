# Compiler settings shared by every target: warnings, sanitizers, ccache.
# Never -ffast-math or -march=native: several components need bit-exact arithmetic.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra)

if(SANITIZE)
    set(SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_compile_options(${SANITIZER_FLAGS} -O1)
    add_link_options(${SANITIZER_FLAGS})

    # Programs not built with the sanitizers (java, python3) must load the runtimes first
    # when they load one of our libraries.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                        OUTPUT_VARIABLE _asan OUTPUT_STRIP_TRAILING_WHITESPACE)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                        OUTPUT_VARIABLE _ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
        set(SANITIZER_PRELOAD "${_asan}:${_ubsan}")
    endif()
endif()

if(SANITIZE_THREAD)
    if(SANITIZE)
        message(FATAL_ERROR "ThreadSanitizer does not combine with AddressSanitizer: pick one")
    endif()
    set(SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
    add_compile_options(${SANITIZER_FLAGS} -O1)
    add_link_options(${SANITIZER_FLAGS})
endif()

# Shared libraries must resolve every symbol at link time, except under clang's
# sanitizers, whose runtime only executables carry.
set(NO_UNDEFINED_LINK_FLAG -Wl,--no-undefined)
if(SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(NO_UNDEFINED_LINK_FLAG "")
endif()

# Where deliverables, platform libraries and programs land: build/<preset>/out/{lib,bin}.
set(OUT_LIB_DIR ${CMAKE_BINARY_DIR}/out/lib)
set(OUT_BIN_DIR ${CMAKE_BINARY_DIR}/out/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${OUT_LIB_DIR})
