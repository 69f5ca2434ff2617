# Read by cpack before it writes any package (CPACK_PROJECT_CONFIG_FILE).
#
# The source archive is made by packaging/source/build alone: the files of
# the commit, byte for byte, and nothing else. CPack's own (the target
# package_source, cpack --config CPackSourceConfig.cmake) would pack the
# whole work tree, build folders and untracked files included, so it stops
# here and names the command. Only the source configuration sets
# CPACK_INSTALLED_DIRECTORIES.
if(CPACK_INSTALLED_DIRECTORIES)
  message(FATAL_ERROR "The source archive is not CPack's: packaging/source/build OUT makes "
                      "sort3-VERSION.tar.gz of the commit's files in OUT (for a whole release, "
                      ".ci/build-release)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/package_locale.cmake)
