# Run by CPack once the files to package are staged: with SOURCE_DATE_EPOCH
# set, every staged file and folder gets that time, so that the archives do
# not depend on when the build ran.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
# The time as POSIX touch -t takes it, in UTC (string(TIMESTAMP) reads
# SOURCE_DATE_EPOCH), so that GNU's and macOS's and the BSDs' touch agree.
find_program(TOUCH touch REQUIRED)
string(TIMESTAMP stamp "%Y%m%d%H%M.%S" UTC)
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged ITEMS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${TOUCH} -h -t ${stamp} "${path}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
