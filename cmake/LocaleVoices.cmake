# The locale voices and their texts, trained into ${LOCALE_DATA_DIR} once per build tree
# by the voice builder's build_locale_voice.py from recordings of texts of our own (the
# sentences of the message catalogues Debian installs). The sanitised trees train on
# fewer sentences and words (LOCALE_DATA_SIZE ci) than the release tree (full).
#
#   add_locale_text(PREFIX CATALOGUE SCRIPT)
#       ${LOCALE_DATA_DIR}/PREFIX_text.txt and PREFIX_held_out.txt from
#       /usr/share/locale/CATALOGUE (a list; script: latin, cyrillic, hangul, cjk)
#   add_locale_voice(MODEL name FRONT mvtp|french|korean PREFIX p REQUEST lang country
#                    [VARIANT v] RATE hz SOURCE voice TEXT file DICTIONARY file DUMP target
#                    [CODE n] [READINGS file] [ORDER m] [INSTALL file...] [DEPENDS file...] [EMOTIONAL])
#       ${LOCALE_DATA_DIR}/name; EMOTIONAL writes the emotional Korean actor's five models;
#       READINGS has the source voice speak the words' readings instead of the text;
#       ORDER is the voice's mel-cepstral order (the builder's 24 when not given).
#       ${LOCALE_DATA_DIR}/work/<name without .dat> keeps its text, labels and recordings
#       (NNNN.wav, sentence N of labels.txt), which the plug-in's tests compare it with
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(locale_size_default ci)
else()
    set(locale_size_default full)
endif()
set(LOCALE_DATA_SIZE ${locale_size_default} CACHE STRING "recipe of the locale databases and voices: full or ci")
if(LOCALE_DATA_SIZE STREQUAL "full")
    set(LOCALE_SENTENCES 400)
    set(LOCALE_WORDS 40000)
else()
    set(LOCALE_SENTENCES 50)
    set(LOCALE_WORDS 3000)
endif()
# Voice and language-data builders keep recordings, word lists and statistics in memory,
# so how many run at once is bounded by the machine's memory rather than its cores: a
# parallel build of the data would otherwise be killed by the kernel. Measured peaks: a
# language database about 10 GB while hunspell's words are expanded (Brazilian
# Portuguese), a Korean voice of the full recipe about 11 GB with its four workers, an
# English voice of 800 sentences with its workers about 4 GB, a locale voice of the ci
# recipe a few GB. Ninja runs the commands of the pool "training" at most TRAINING_JOBS
# at a time, so one job is counted at the size that lets the largest run beside the others.
cmake_host_system_information(RESULT host_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
if(LOCALE_DATA_SIZE STREQUAL "full")
    set(training_job_mb 12000)
else()
    set(training_job_mb 7000)
endif()
math(EXPR training_jobs_default "${host_memory_mb} / ${training_job_mb}")
if(training_jobs_default LESS 1)
    set(training_jobs_default 1)
endif()
set(TRAINING_JOBS ${training_jobs_default} CACHE STRING "voice and language-data builds run at once")
set_property(GLOBAL APPEND PROPERTY JOB_POOLS training=${TRAINING_JOBS})
set(LOCALE_DATA_DIR ${CMAKE_BINARY_DIR}/data/locales)
set(LOCALE_TEXT_TOOL ${CMAKE_SOURCE_DIR}/speech/textproc/tools/locale_text.py)
set(LOCALE_VOICE_TOOLS ${CMAKE_SOURCE_DIR}/speech/parametric/tools/voice_builder)
set(LOCALE_VOICE_SOURCES ${LOCALE_VOICE_TOOLS}/build_locale_voice.py ${LOCALE_VOICE_TOOLS}/build_voice.py
    ${LOCALE_VOICE_TOOLS}/train.py ${LOCALE_VOICE_TOOLS}/analyse.py
    # the engine's excitation design, which the builder models
    ${CMAKE_SOURCE_DIR}/speech/parametric/excitation.h ${CMAKE_SOURCE_DIR}/speech/parametric/excitation_tables.cpp)

function(add_locale_text prefix catalogue script)
    set(text ${LOCALE_DATA_DIR}/${prefix}_text.txt)
    set(held ${LOCALE_DATA_DIR}/${prefix}_held_out.txt)
    add_custom_command(OUTPUT ${text} ${held}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${LOCALE_DATA_DIR}
        COMMAND /usr/bin/python3 ${LOCALE_TEXT_TOOL} --script ${script} ${catalogue} ${text}
        COMMAND /usr/bin/python3 ${LOCALE_TEXT_TOOL} --script ${script} --held-out --count 40 ${catalogue} ${held}
        DEPENDS ${LOCALE_TEXT_TOOL}
        COMMENT "Locale text ${prefix}"
        VERBATIM)
endfunction()

function(add_locale_voice)
    cmake_parse_arguments(L "EMOTIONAL" "MODEL;FRONT;PREFIX;VARIANT;RATE;SOURCE;TEXT;DICTIONARY;DUMP;CODE;READINGS;ORDER"
                          "REQUEST;INSTALL;DEPENDS" ${ARGN})
    if(NOT L_CODE)
        set(L_CODE 0)
    endif()
    set(extra)
    if(L_EMOTIONAL)
        list(APPEND extra --emotional)
    endif()
    if(L_READINGS)
        list(APPEND extra --readings ${L_READINGS})
    endif()
    if(L_ORDER)
        list(APPEND extra --order ${L_ORDER})
    endif()
    foreach(file ${L_INSTALL})
        list(APPEND extra --install ${file})
    endforeach()
    get_filename_component(stem ${L_MODEL} NAME_WE)
    add_custom_command(OUTPUT ${LOCALE_DATA_DIR}/${L_MODEL}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${LOCALE_DATA_DIR}
        COMMAND /usr/bin/python3 ${LOCALE_VOICE_TOOLS}/build_locale_voice.py --front ${L_FRONT} --code ${L_CODE}
                --prefix ${L_PREFIX} --request ${L_REQUEST} --variant=${L_VARIANT} --rate ${L_RATE}
                --source=${L_SOURCE} --text ${L_TEXT} --sentences ${LOCALE_SENTENCES}
                --dictionary ${L_DICTIONARY} ${extra} --dump $<TARGET_FILE:${L_DUMP}>
                --writer $<TARGET_FILE:parametric_model_writer> --host $<TARGET_FILE:ttsservice>
                --plugin $<TARGET_FILE:speechplugin> --jobs 4
                ${LOCALE_DATA_DIR}/work/${stem} ${LOCALE_DATA_DIR}/${L_MODEL}
        DEPENDS ${LOCALE_VOICE_SOURCES} ${L_TEXT} ${L_DICTIONARY} ${L_READINGS} ${L_INSTALL} ${L_DEPENDS} ${L_DUMP}
                parametric_model_writer ttsservice speechplugin
        COMMENT "Locale voice ${L_MODEL}"
        JOB_POOL training
        VERBATIM)
endfunction()
