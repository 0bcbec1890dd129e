cmake_minimum_required(VERSION 3.20)
# The Korean dialogue resource root trained on the Korean utterance corpus:
#   cmake -DROOT=dir -DCORPUS=dir -DPER_TEMPLATE=n -DPYTHON=... -DKO_FEATURES=... -DKO_RESOURCES=...
#         plus every variable assemble_ko_root.cmake takes, -P assemble_ko_models.cmake
# The root the Korean tests use, with the corpus's entity words in its store and the
# requests' morphemes (ANALYSER_WORDS) in its analysis dictionary; then the
# engine's own features of the corpus's training utterances (read with the pattern table
# emptied, so every turn reaches the support-vector classifiers as an unmatched one does),
# svm-train's domain, dialog-act and per-domain action models over them, and QZE.db made
# again with those models and no pattern rows. Skipped when the hash of every input is the one the root holds.
foreach(var ROOT CORPUS PER_TEMPLATE PYTHON KO_FEATURES KO_RESOURCES ASSEMBLE_ROOT ANALYSER_WORDS)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "assemble_ko_models: ${var} is not set")
    endif()
endforeach()

file(GLOB corpus_files ${CORPUS}/*.txt)
file(GLOB_RECURSE data_files ${DATA_DIR}/* ${SOURCE_DIR}/dialogue/ko/ne/tests/data/*
     ${SOURCE_DIR}/dialogue/ko/understanding/tests/data/*)
set(inputs ${corpus_files} ${data_files} ${CMAKE_CURRENT_LIST_FILE} ${ANALYSER_WORDS} ${ASSEMBLE_ROOT} ${KO_RESOURCES}
    ${SOURCE_DIR}/dialogue/core/tools/corpus.py ${KO_FEATURES} ${KO_STORE_BUILD} ${KO_POSDICT_BUILD}
    ${KO_MORPHEMES} ${QZNZ_BUILD} ${QZRA_BUILD} ${CRF_MODEL_BUILD} ${SVM_DIR}/domain.model)
list(SORT inputs)
set(digest "size ${PER_TEMPLATE}")
foreach(input ${inputs})
    file(SHA256 ${input} one)
    string(APPEND digest " ${one}")
endforeach()
string(SHA256 key "${digest}")
set(stamp ${ROOT}/inputs.sha256)
if(EXISTS ${stamp})
    file(READ ${stamp} held)
    if(held STREQUAL key)
        return()
    endif()
endif()

set(lists ${ROOT}.lists)
file(REMOVE_RECURSE ${lists})
file(MAKE_DIRECTORY ${lists})
function(step)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "assemble_ko_models: ${ARGN} failed (${rc}): ${err}")
    endif()
    message(STATUS "${out}")
endfunction()
step(${PYTHON} ${KO_RESOURCES} lists ${CORPUS} ${lists} --per-template ${PER_TEMPLATE})
# The analysis dictionary from the front-end's morphemes and the requests' own.
file(READ ${KO_MORPHEMES} front_end_morphemes)
file(READ ${ANALYSER_WORDS} request_morphemes)
file(WRITE ${lists}/morphemes.txt "${front_end_morphemes}${request_morphemes}")
set(KO_MORPHEMES ${lists}/morphemes.txt)
set(EXTRA_DICTS ${lists}/corpus_dict.txt)
set(EXTRA_ANNOTS ${lists}/corpus_annot.txt)
include(${ASSEMBLE_ROOT})

set(db ${ROOT}/db/ko_KR)
set(train ${ROOT}/train)
file(MAKE_DIRECTORY ${train})
sqlite(${db}/QZE.db ${CMAKE_CURRENT_LIST_DIR}/qze_no_patterns.sql ${train})
cp949(${lists}/utterances.txt ${train}/utterances.txt)
step(${KO_FEATURES} ${ROOT}/ ${train}/utterances.txt ${train}/features.txt)
step(${PYTHON} ${KO_RESOURCES} train ${train}/features.txt ${lists}/labels.tsv ${train})

# The hook tests' database for what the corpus does not teach (the expert lists, the
# sentence-state rules) without its patterns, which were written for the tests' turns and
# send any alarm or call word to one action; then the trained lists, pools and models.
foreach(model domain.model dial_act.model mobile.model pool.txt)
    file(COPY_FILE ${SVM_DIR}/${model} ${train}/fixture_${model})
endforeach()
file(REMOVE ${db}/QZE.db)
foreach(name sentence_state_rule.list sentence_state_except.list)
    cp949(${hooks_data}/${name} ${train}/${name})
endforeach()
file(READ ${hooks_data}/qze_kor.sql fixture_sql)
string(REGEX REPLACE "readfile\\('(domain.model|dial_act.model|mobile.model|pool.txt)'\\)" "readfile('fixture_\\1')"
       fixture_sql "${fixture_sql}")
file(WRITE ${train}/fixture.sql "${fixture_sql}")
sqlite(${db}/QZE.db ${train}/fixture.sql ${train})
sqlite(${db}/QZE.db ${CMAKE_CURRENT_LIST_DIR}/qze_no_patterns.sql ${train})
sqlite(${db}/QZE.db ${train}/qze.sql ${train})
file(REMOVE_RECURSE ${train} ${lists})
file(WRITE ${stamp} "${key}")
