# Run by CPack after it has written each package, before it copies it out of
# its working folder: writes every .tar.gz (GNU tar or bsdtar, and gzip) and
# .zip (Info-ZIP) again from the same staged folder. CMake before 4.3 records
# the builder's user and group in archives; here every entry is owned by
# root, with modes 644 and 755 whatever the builder's umask, in name order,
# so that the bytes do not depend on who builds the package or where. The
# times are the staged files' own (SOURCE_DATE_EPOCH, where it is set).
# CPACK_SORT3_TAR and CPACK_SORT3_TAR_KIND (gnu or bsd) name the tar program;
# without one, the .tar.gz stays as CPack wrote it.
#
# The .deb keeps CPack's archives but for its control file's Installed-Size:
# CPack adds up the sizes the file system gives the staged files and folders,
# and a folder's size differs from one file system to the next (4 KiB on
# ext4, far less on a tmpfs). It is counted again as dpkg-gencontrol counts
# it: each file's size in KiB, rounded up, and 1 KiB for each folder.
cmake_path(GET CPACK_TEMPORARY_DIRECTORY PARENT_PATH top)
cmake_path(GET CPACK_TEMPORARY_DIRECTORY FILENAME folder)

# Each tar's way of making every entry root's.
if(CPACK_SORT3_TAR_KIND STREQUAL "gnu")
  set(as_root --format=gnu --owner=root:0 --group=root:0)
else()
  set(as_root --format=gnutar --uid=0 --gid=0 --uname=root --gname=root)
endif()

foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  if(archive MATCHES "\\.tar\\.gz$" AND CPACK_SORT3_TAR)
    find_program(GZIP gzip REQUIRED)
    file(REMOVE "${archive}")
    if(CPACK_SORT3_TAR_KIND STREQUAL "gnu")
      set(create -c -f - ${as_root} --sort=name --mode=u=rwX,go=rX "${folder}")
    else()
      # bsdtar has no sorting and no mode option: the modes are set on the
      # staged files, and the entries are named one by one, in order.
      execute_process(COMMAND chmod -R u=rwX,go=rX "${folder}" WORKING_DIRECTORY "${top}"
                      COMMAND_ERROR_IS_FATAL ANY)
      file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${top}"
           "${CPACK_TEMPORARY_DIRECTORY}/*")
      list(SORT entries)
      list(PREPEND entries "${folder}")
      list(JOIN entries "\n" entries)
      file(WRITE "${top}/${folder}.entries" "${entries}\n")
      set(create -c -f - ${as_root} -n -T "${folder}.entries")
    endif()
    execute_process(
      COMMAND "${CPACK_SORT3_TAR}" ${create}
      COMMAND "${GZIP}" -9 -n
      WORKING_DIRECTORY "${top}" OUTPUT_FILE "${archive}" COMMAND_ERROR_IS_FATAL ANY)
  elseif(archive MATCHES "\\.deb$" AND CPACK_SORT3_TAR)
    # The staged tree, without CPack's own files beside it (control, md5sums,
    # the archives).
    file(GLOB_RECURSE staged LIST_DIRECTORIES true RELATIVE "${CPACK_TEMPORARY_DIRECTORY}"
         "${CPACK_TEMPORARY_DIRECTORY}/*")
    list(FILTER staged EXCLUDE REGEX "^(control|md5sums|debian-binary|(control|data)\\.tar\\..*)$")
    set(kib 0)
    foreach(path IN LISTS staged)
      if(IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}/${path}")
        math(EXPR kib "${kib} + 1")
      else()
        file(SIZE "${CPACK_TEMPORARY_DIRECTORY}/${path}" size)
        math(EXPR kib "${kib} + (${size} + 1023) / 1024")
      endif()
    endforeach()
    set(work "${top}/deb-control")
    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}/control")
    find_program(AR NAMES ar REQUIRED)
    execute_process(COMMAND "${AR}" x "${archive}" WORKING_DIRECTORY "${work}"
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${CPACK_SORT3_TAR}" -xzf ../control.tar.gz
                    WORKING_DIRECTORY "${work}/control" COMMAND_ERROR_IS_FATAL ANY)
    file(READ "${work}/control/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control
           "${control}")
    file(WRITE "${work}/control/control" "${control}")
    find_program(GZIP gzip REQUIRED)
    # The members in CPack's order, with its modes and its time (the md5sums' own).
    execute_process(COMMAND chmod 644 md5sums control COMMAND_ERROR_IS_FATAL ANY
                    WORKING_DIRECTORY "${work}/control")
    execute_process(COMMAND touch -r md5sums control COMMAND_ERROR_IS_FATAL ANY
                    WORKING_DIRECTORY "${work}/control")
    execute_process(
      COMMAND "${CPACK_SORT3_TAR}" -c -f - ${as_root} ./md5sums ./control
      COMMAND "${GZIP}" -9 -n
      WORKING_DIRECTORY "${work}/control" OUTPUT_FILE "${work}/control.tar.gz"
      COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB data RELATIVE "${work}" "${work}/data.tar.*")
    file(REMOVE "${archive}")
    execute_process(COMMAND "${AR}" rcD "${archive}" debian-binary control.tar.gz ${data}
                    WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${work}")
  elseif(archive MATCHES "\\.zip$")
    # Files only: a folder entry would carry the staging folder's mode. -X
    # leaves out the owner and the extra time fields; times are stored as UTC.
    find_program(ZIP zip REQUIRED)
    file(GLOB_RECURSE files RELATIVE "${top}" "${CPACK_TEMPORARY_DIRECTORY}/*")
    list(SORT files)
    file(REMOVE "${archive}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC "${ZIP}" -X -9 -q "${archive}" ${files}
                    WORKING_DIRECTORY "${top}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
