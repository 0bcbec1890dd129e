# Walks a component folder: a folder with a CMakeLists.txt is added (and then owns its
# children); a folder without one is searched one level further down. Its tests carry the
# component (the first folder of the path) as a CTest label, so CTest sums their time per
# component.
function(add_component_tree dir)
    set(abs ${CMAKE_SOURCE_DIR}/${dir})
    if(NOT IS_DIRECTORY ${abs})
        return()
    endif()
    if(EXISTS ${abs}/CMakeLists.txt)
        add_subdirectory(${abs} ${CMAKE_BINARY_DIR}/${dir})
        string(REGEX REPLACE "/.*" "" component "${dir}")
        label_directory_tree(${abs} ${component})
        return()
    endif()
    file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR} LIST_DIRECTORIES true ${abs}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${child})
            add_component_tree(${child})
        endif()
    endforeach()
endfunction()

# CTest gives a directory's label to the tests of that directory only.
function(label_directory_tree dir label)
    set_property(DIRECTORY ${dir} APPEND PROPERTY LABELS ${label})
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child ${children})
        label_directory_tree(${child} ${label})
    endforeach()
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt, in
# name order: how platform/, platform/hosts/ and fuzz/ take one stand-in or target per
# folder without a list to edit.
function(add_subfolders)
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
