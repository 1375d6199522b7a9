# SPDX-License-Identifier: MIT
# The git recipe of the mod workflow: with .gitattributes and each format's textconv set to
# kvtool's text dump, git diff of two versions of the sample files shows the changed fields and
# texts as lines, and nothing else (a longer text moves no other line).
#   cmake -DKVSAMPLES=... -DKVTOOL=... -DGIT=... -DWORK=... -P git_textconv_test.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: status ${status}\n${out}${errors}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run("${KVSAMPLES}" .)
run("${GIT}" init -q .)
run("${GIT}" config user.email tester@localhost)
run("${GIT}" config user.name tester)
run("${GIT}" config diff.klz.textconv "'${KVTOOL}' klz dump --format text")
run("${GIT}" config diff.carindex.textconv "'${KVTOOL}' carindex dump --format text")
run("${GIT}" config diff.textdb.textconv "'${KVTOOL}' textdb dump --format text")
file(WRITE "${WORK}/.gitattributes" "*.klz diff=klz\ncarindex.def diff=carindex\ntextdb_*.def diff=textdb\n")
run("${GIT}" add -A)
run("${GIT}" commit -q -m samples)

file(WRITE "${WORK}/tree.json" "{\"changes\":[{\"object\":0,\"kind\":\"Face\",\"record\":0,\"field\":\"vertex1\",\"value\":5}]}")
file(WRITE "${WORK}/cars.json" "{\"changes\":[{\"record\":2,\"field\":\"carName\",\"to\":\"New car\"}]}")
file(WRITE "${WORK}/texts.json" "{\"changes\":[{\"key\":\"3\",\"to\":\"Options, and a much longer text than before\"}]}")
run("${KVTOOL}" klz apply tree.klz tree.json)
run("${KVTOOL}" carindex apply carindex.def cars.json)
run("${KVTOOL}" textdb apply textdb_en.def texts.json)
file(REMOVE "${WORK}/tree.json" "${WORK}/cars.json" "${WORK}/texts.json")

run("${GIT}" diff --no-color -- tree.klz carindex.def textdb_en.def)
set(diff "${out}")
foreach(line "\n\\+0 Face 0 @[0-9]+ vertex1 I16 5\n" "\n\\+2 carName \"New car\"\n"
             "\n\\+entry 3 id 3 \"Options, and a much longer text than before\"\n" "\n\\+size [0-9]+\n")
  if(NOT diff MATCHES "${line}")
    message(FATAL_ERROR "git diff lacks ${line}:\n${diff}")
  endif()
endforeach()
# One line for each change and the database's size: nothing else moved.
string(REGEX MATCHALL "\n\\+[^+]" added "${diff}")
list(LENGTH added count)
if(NOT count EQUAL 4)
  message(FATAL_ERROR "git diff adds ${count} lines, not 4:\n${diff}")
endif()
