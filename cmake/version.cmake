# The version every file of a build carries, SORT3_VERSION, and its date,
# SORT3_VERSION_DATE (YYYY-MM-DD).
#
# A tree whose changelog's newest entry is the version that project() names
# is that release: SORT3_VERSION is PROJECT_VERSION, dated as that entry.
# A tree whose changelog begins with "## Unreleased" is not a release: it is
# a development build, PROJECT_VERSION+dev.N.gHASH, where N is the number of
# commits since the one that set PROJECT_VERSION and HASH the first eight
# digits of the commit's hash, dated as the commit. dpkg, rpm and pacman
# order it above the release it follows and below the next one (X.Y.Z <
# X.Y.Z+dev.4.g0123abcd < X.Y.Z+dev.5.g4567cdef < X.Y.Z+1 and X.Y+1.0). Outside
# a git clone (an unpacked source archive) it is PROJECT_VERSION+dev, dated
# as the newest release, unless the builder names the version that the
# archive's name gives (-D SORT3_VERSION=...).
#
# SORT3_DEVELOPMENT says which of the two it is. SORT3_VERSION_NUMBERS is
# the four numbers Windows wants (PROJECT_VERSION and N, 0 for a release);
# SORT3_MSI_VERSION the installer's ProductVersion, a release's three
# numbers or a development build's four. Windows Installer compares only
# the first three, so a development build's installer replaces the release
# it follows (packaging/windows/sort3.wxs).
#
# Included after project(), or run as a script, which prints SORT3_VERSION,
# or the variable SORT3_PRINT names (for the scripts of .ci/ and packaging/):
#   cmake -P cmake/version.cmake
#   cmake -D SORT3_PRINT=SORT3_MSI_VERSION -P cmake/version.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(sort3_top "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS ${sort3_top}/CMakeLists.txt project_version REGEX "^  VERSION [0-9.]+$" LIMIT_COUNT 1)
  string(REGEX REPLACE "^  VERSION " "" PROJECT_VERSION "${project_version}")
endif()

file(STRINGS ${sort3_top}/CHANGELOG.md sort3_newest REGEX "^## " LIMIT_COUNT 1)
file(STRINGS ${sort3_top}/CHANGELOG.md sort3_newest_release REGEX "^## [0-9]" LIMIT_COUNT 1)
string(REGEX MATCH "[0-9]+-[0-9]+-[0-9]+" sort3_release_date "${sort3_newest_release}")
set(sort3_development_version "")
if(sort3_newest STREQUAL "## Unreleased")
  set(sort3_count 0)
  set(sort3_date ${sort3_release_date})
  set(sort3_development_version ${PROJECT_VERSION}+dev)
  find_program(SORT3_GIT git)
  if(SORT3_GIT AND EXISTS ${sort3_top}/.git)
    # The commit that set the version: the newest that changed how often
    # CMakeLists.txt names it.
    execute_process(COMMAND ${SORT3_GIT} log -1 --format=%H -S "  VERSION ${PROJECT_VERSION}"
                            -- CMakeLists.txt
                    WORKING_DIRECTORY ${sort3_top} OUTPUT_VARIABLE sort3_bump
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE sort3_failed)
    if(NOT sort3_failed)
      set(sort3_range HEAD)
      if(sort3_bump)
        set(sort3_range ${sort3_bump}..HEAD)
      endif()
      execute_process(COMMAND ${SORT3_GIT} rev-list --count ${sort3_range}
                      WORKING_DIRECTORY ${sort3_top} OUTPUT_VARIABLE sort3_count
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      execute_process(COMMAND ${SORT3_GIT} log -1 --format=%H%n%cs
                      WORKING_DIRECTORY ${sort3_top} OUTPUT_VARIABLE sort3_head
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      string(REPLACE "\n" ";" sort3_head "${sort3_head}")
      list(GET sort3_head 0 sort3_hash)
      list(GET sort3_head 1 sort3_date)
      string(SUBSTRING ${sort3_hash} 0 8 sort3_hash)
      set(sort3_development_version ${PROJECT_VERSION}+dev.${sort3_count}.g${sort3_hash})
    endif()
  endif()
  if(NOT SORT3_VERSION)
    set(SORT3_VERSION ${sort3_development_version})
  elseif(NOT SORT3_VERSION MATCHES "^${PROJECT_VERSION}\\+dev\\.([0-9]+)\\.g[0-9a-f]+$")
    message(FATAL_ERROR "SORT3_VERSION=${SORT3_VERSION} is no development version of "
                        "${PROJECT_VERSION}, such as ${PROJECT_VERSION}+dev.4.g0123abcd")
  else()
    set(sort3_count ${CMAKE_MATCH_1})
  endif()
  if(sort3_count GREATER 65535)
    set(sort3_count 65535)
  endif()
  set(SORT3_DEVELOPMENT TRUE)
  set(SORT3_VERSION_NUMBERS ${PROJECT_VERSION}.${sort3_count})
  set(SORT3_MSI_VERSION ${SORT3_VERSION_NUMBERS})
  set(SORT3_VERSION_DATE ${sort3_date})
elseif(sort3_newest MATCHES "^## ${PROJECT_VERSION} \\(")
  if(SORT3_VERSION AND NOT SORT3_VERSION STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "SORT3_VERSION=${SORT3_VERSION}: this tree is release ${PROJECT_VERSION}")
  endif()
  set(SORT3_DEVELOPMENT FALSE)
  set(SORT3_VERSION ${PROJECT_VERSION})
  set(SORT3_VERSION_NUMBERS ${PROJECT_VERSION}.0)
  set(SORT3_MSI_VERSION ${PROJECT_VERSION})
  set(SORT3_VERSION_DATE ${sort3_release_date})
else()
  message(FATAL_ERROR "CHANGELOG.md: the newest entry, '${sort3_newest}', is neither "
                      "'## Unreleased' nor '## ${PROJECT_VERSION} (DATE)'")
endif()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT SORT3_PRINT)
    set(SORT3_PRINT SORT3_VERSION)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${${SORT3_PRINT}}")
endif()
