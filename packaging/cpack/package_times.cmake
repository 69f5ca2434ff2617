# Run by CPack once the files to package are staged: every staged folder
# gets mode 755 whatever the builder's umask (each file's mode is install()'s
# own), and with SOURCE_DATE_EPOCH set, every staged file and folder gets
# that time, so that the archives do not depend on who built them or when.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(folders "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    list(APPEND folders "${path}")
  endif()
endforeach()
file(CHMOD ${folders} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
# The time as POSIX touch -t takes it, in UTC (string(TIMESTAMP) reads
# SOURCE_DATE_EPOCH), so that GNU's and macOS's and the BSDs' touch agree.
find_program(TOUCH touch REQUIRED)
string(TIMESTAMP stamp "%Y%m%d%H%M.%S" UTC)
foreach(path IN LISTS staged ITEMS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${TOUCH} -h -t ${stamp} "${path}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
