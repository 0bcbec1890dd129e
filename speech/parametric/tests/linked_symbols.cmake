# Fails unless every name in SYMBOLS is defined in LIBRARY's symbol table (hidden
# symbols included): a deliverable that links a stand-in instead lacks them.
execute_process(COMMAND nm --defined-only ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
foreach(sym ${SYMBOLS})
    string(REGEX MATCH "[ \t][A-Za-z][ \t]${sym}\n" found "${table}")
    if(NOT found)
        message(FATAL_ERROR "${LIBRARY} does not define ${sym}")
    endif()
endforeach()
message(STATUS "${LIBRARY}: ${SYMBOLS} defined")
