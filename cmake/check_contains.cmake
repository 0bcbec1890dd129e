# Run by add_contains_test: every listed name must be defined in the library's symbol
# table (hidden ones included), so a part that is linked in cannot quietly give way to a
# stand-in again.
execute_process(COMMAND nm --defined-only ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "," ";" names "${SYMBOLS}")
set(failed FALSE)
foreach(name ${names})
    if(NOT listing MATCHES "[0-9a-fA-F]+ [A-Za-z] ${name}\n")
        message(SEND_ERROR "missing from ${LIBRARY}: ${name}")
        set(failed TRUE)
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "${LIBRARY} lacks parts it should contain")
endif()
