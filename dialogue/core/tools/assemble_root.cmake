# Assembles a dialogue resource root for one build from the project's own writers:
#   cmake -DROOT=dir -DLOCALE=es_MX -DSOURCE_DIR=... -DSVM_DIR=... -DSQLITE3=... \
#         -DQZN_BUILD=... -DQZNZ_BUILD=... -DQZRA_BUILD=... [-DEXTRA_SQL=file|file...] [-DNE_LINES=file]
#         [-DEXTRA_CACHE_SQL=file] [-DANSWERS_SQL=file] [-DQZP_BUILD=tool -DQZP_WORDS=file]
#         [-DTPDB_BUILD=tool -DTPDB_SOURCE=dir] [-DQZE_SQL=file] [-DNORM_RULES=file]
#         -P assemble_root.cmake
# The entity, normalisation and annotation databases come from their list sources, the
# classifier database QZE.db from sqlite3 over the classifier tests' SQL in the directory
# where svm-train left its models (the SQL reads them with readfile), plus EXTRA_SQL, and
# the sentence cache QZD.db from its SQL (plus EXTRA_CACHE_SQL and the system texts of
# ANSWERS_SQL). NE_LINES replaces the
# entity lines; QZP_BUILD writes the English tagger dictionary QZP.db from QZP_WORDS, and
# TPDB_BUILD the Spanish text-processing database QZP.db from the sources in TPDB_SOURCE.
# QZE_SQL replaces the classifier tests' SQL (a trained root's own classifier database).
foreach(var ROOT LOCALE SOURCE_DIR SVM_DIR SQLITE3 QZN_BUILD QZNZ_BUILD QZRA_BUILD)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "assemble_root: ${var} is not set")
    endif()
endforeach()

set(ne_data ${SOURCE_DIR}/dialogue/ne/tests/data)
set(core_data ${SOURCE_DIR}/dialogue/core/tests/data)
set(db ${ROOT}/db/${LOCALE})
set(list ${ROOT}/list/${LOCALE})

file(REMOVE_RECURSE ${ROOT})
file(MAKE_DIRECTORY ${db} ${list})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "assemble_root: ${ARGN} failed (${rc}): ${err}")
    endif()
endfunction()

set(ne_lines ${ne_data}/ne_pass_lines.txt)
if(NE_LINES)
    set(ne_lines ${NE_LINES})
endif()
file(COPY ${ne_lines} DESTINATION ${list})
get_filename_component(ne_lines_name ${ne_lines} NAME)
run(${QZN_BUILD} ${ROOT} ${ne_lines_name} QZN.db)
# NORM_RULES replaces the tests' normalisation expressions (a trained root's own).
if(NOT NORM_RULES)
    set(NORM_RULES ${ne_data}/norm_rules.txt)
endif()
foreach(pair "${QZNZ_BUILD}|${NORM_RULES}|QZNZ.db"
             "${QZRA_BUILD}|${ne_data}/rep_annot.txt|QZRA.db")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 tool)
    list(GET pair 1 source)
    list(GET pair 2 out)
    file(COPY ${source} DESTINATION ${list})
    get_filename_component(source ${source} NAME)
    run(${tool} ${ROOT} ${source} ${out})
endforeach()

function(sqlite db_file sql_file workdir)
    execute_process(COMMAND ${SQLITE3} ${db_file} INPUT_FILE ${sql_file} WORKING_DIRECTORY ${workdir}
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR err)
        message(FATAL_ERROR "assemble_root: sqlite3 ${db_file} < ${sql_file}: ${rc} ${err}")
    endif()
endfunction()

if(NOT QZE_SQL)
    set(QZE_SQL ${core_data}/qze_classify.sql)
endif()
sqlite(${db}/QZE.db ${QZE_SQL} ${SVM_DIR})
string(REPLACE "|" ";" extra_sql "${EXTRA_SQL}")
foreach(file ${extra_sql})
    sqlite(${db}/QZE.db ${file} ${SVM_DIR})
endforeach()
sqlite(${db}/QZD.db ${core_data}/qzd_cache.sql ${core_data})
if(EXTRA_CACHE_SQL)
    sqlite(${db}/QZD.db ${EXTRA_CACHE_SQL} ${core_data})
endif()
if(ANSWERS_SQL)
    sqlite(${db}/QZD.db ${ANSWERS_SQL} ${core_data})
endif()
if(QZP_BUILD)
    run(${QZP_BUILD} ${QZP_WORDS} ${db}/QZP.db)
endif()
if(TPDB_BUILD)
    run(${TPDB_BUILD} ${TPDB_SOURCE} ${db}/QZP.db)
endif()
