# cmake -DPYTHON=... -DGENERATOR=script.py -DCOMMITTED=file -DSTAMP=file -P check_generated.cmake
# Fails when the committed file is not what its generator writes today; touches STAMP when it is.
execute_process(COMMAND ${PYTHON} ${GENERATOR} OUTPUT_VARIABLE generated RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${status})")
endif()
file(READ ${COMMITTED} committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "${COMMITTED} is not what ${GENERATOR} writes: edit the generator, then run "
                      "`${GENERATOR} > ${COMMITTED}`")
endif()
file(TOUCH ${STAMP})
