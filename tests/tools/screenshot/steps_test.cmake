# SPDX-License-Identifier: MIT
# Generates the sample files into WORK and runs kvshot for each tool on them: every step must find
# its control and no window may show a message.
#   cmake -DKVSAMPLES=... -DKVSHOT=... -DWORK=... -P steps_test.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${KVSAMPLES}" "${WORK}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kvsamples failed: ${status}")
endif()
foreach(tool kolvex kolvex-plan rovint norvane norvane-edit norvane-import)
  execute_process(COMMAND "${KVSHOT}" ${tool} "${WORK}" "${WORK}/${tool}.png" RESULT_VARIABLE status
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kvshot ${tool} failed (${status}):\n${errors}")
  endif()
endforeach()
