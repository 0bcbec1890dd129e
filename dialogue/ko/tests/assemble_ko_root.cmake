# Assembles the Korean dialogue resource root from the project's own writers:
#   cmake -DROOT=dir -DSOURCE_DIR=... -DDATA_DIR=... -DSVM_DIR=... -DSQLITE3=... -DICONV=...
#         -DKO_STORE_BUILD=... -DKO_POSDICT_BUILD=... -DKO_MORPHEMES=... -DQZNZ_BUILD=...
#         -DQZRA_BUILD=... -DCRF_MODEL_BUILD=... -P assemble_ko_root.cmake
# The entity store QZN.db from the store lists of the Korean tests and the turns' own
# words, QZNZ.db and QZRA.db from the shared list sources, the analyser's QZP.db, the
# classifier database QZE.db by sqlite3 where svm-train left its models (with the state
# lists in CP949) plus the turns' patterns, the sentence cache QZD.db, and the entity
# tagger's model of the contact-adding action under both of its names (QZNM.db for the
# "mobile" entity configuration, QZXXXXXXX.db for the others). Lists and the
# cache are written in UTF-8 and stored in CP949, as the engine reads them.
# EXTRA_DICTS and EXTRA_ANNOTS may name further UTF-8 store lists (entity words,
# annotations) that the store takes after the tests' own.
foreach(var ROOT SOURCE_DIR DATA_DIR SVM_DIR SQLITE3 ICONV KO_STORE_BUILD KO_POSDICT_BUILD KO_MORPHEMES
            QZNZ_BUILD QZRA_BUILD CRF_MODEL_BUILD)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "assemble_ko_root: ${var} is not set")
    endif()
endforeach()

set(db ${ROOT}/db/ko_KR)
set(list ${ROOT}/list/ko_KR)
set(work ${ROOT}/work)
file(REMOVE_RECURSE ${ROOT})
file(MAKE_DIRECTORY ${db} ${list} ${work})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "assemble_ko_root: ${ARGN} failed (${rc}): ${err}")
    endif()
endfunction()

# A UTF-8 source as its CP949 copy.
function(cp949 source out)
    execute_process(COMMAND ${ICONV} -f UTF-8 -t CP949 ${source} OUTPUT_FILE ${out} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "assemble_ko_root: iconv ${source} failed (${rc})")
    endif()
endfunction()

set(store_data ${SOURCE_DIR}/dialogue/ko/ne/tests/data)
foreach(name ko_norm.txt ko_dict.txt ko_annot.txt ko_regex.txt)
    cp949(${store_data}/${name} ${list}/${name})
endforeach()
foreach(name ko_turns_dict.txt ko_turns_annot.txt)
    cp949(${DATA_DIR}/${name} ${list}/${name})
endforeach()
foreach(name norm_rules.txt rep_annot.txt)
    cp949(${SOURCE_DIR}/dialogue/ne/tests/data/${name} ${list}/${name})
endforeach()
set(extra_lists)
foreach(source ${EXTRA_DICTS} ${EXTRA_ANNOTS})
    get_filename_component(name ${source} NAME)
    cp949(${source} ${list}/${name})
    if(source IN_LIST EXTRA_DICTS)
        list(APPEND extra_lists dict:${name}:1)
    else()
        list(APPEND extra_lists annot:${name})
    endif()
endforeach()
run(${KO_STORE_BUILD} ${ROOT} QZN.db norm:ko_norm.txt dict:ko_dict.txt:1 dict:ko_turns_dict.txt:1
    annot:ko_annot.txt annot:ko_turns_annot.txt regex:ko_regex.txt ${extra_lists})
run(${QZNZ_BUILD} ${ROOT} norm_rules.txt QZNZ.db)
run(${QZRA_BUILD} ${ROOT} rep_annot.txt QZRA.db)
run(${KO_POSDICT_BUILD} ${KO_MORPHEMES} ${db}/QZP.db)

function(sqlite db_file sql_file workdir)
    execute_process(COMMAND ${SQLITE3} -bail ${db_file} INPUT_FILE ${sql_file} WORKING_DIRECTORY ${workdir}
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR err)
        message(FATAL_ERROR "assemble_ko_root: sqlite3 ${db_file} < ${sql_file}: ${rc} ${err}")
    endif()
endfunction()

set(hooks_data ${SOURCE_DIR}/dialogue/ko/understanding/tests/data)
foreach(model domain.model dial_act.model mobile.model pool.txt)
    file(COPY ${SVM_DIR}/${model} DESTINATION ${work})
endforeach()
foreach(name sentence_state_rule.list sentence_state_except.list)
    cp949(${hooks_data}/${name} ${work}/${name})
endforeach()
sqlite(${db}/QZE.db ${hooks_data}/qze_kor.sql ${work})
sqlite(${db}/QZE.db ${DATA_DIR}/qze_turns_kor.sql ${work})
cp949(${DATA_DIR}/qzd_turns_kor.sql ${work}/qzd.sql)
sqlite(${db}/QZD.db ${work}/qzd.sql ${work})
cp949(${SOURCE_DIR}/dialogue/ne/tests/data/crf_contact_model.txt ${work}/crf_model.txt)
run(${CRF_MODEL_BUILD} ${work}/crf_model.txt ${db}/QZNM.db)
file(COPY_FILE ${db}/QZNM.db ${db}/QZXXXXXXX.db)
file(REMOVE_RECURSE ${work})
