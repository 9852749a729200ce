# Writes the header that says which build this is: the version with the
# first 12 hex digits of the commit built, "0.2.0 (0123456789ab)", and
# "-dirty" after them when tracked files differ from that commit; or
# "(unknown build)" when the commit cannot be known. Run at every build, it
# rewrites the header only when that changes, so nothing is rebuilt for
# nothing; the same commit always gives the same text, whatever the
# repository's size, which keeps a release reproducible.
#
# git's answer counts only when the source folder is the top of its work
# tree: sources unpacked inside another repository would otherwise take
# that repository's commit. Without it, an archive made by git archive
# carries its commit in build_commit.txt (export-subst, .gitattributes).
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P build_id.cmake
set(hash_digits 12)
set(build "unknown build")
get_filename_component(source "${SOURCE_DIR}" REALPATH)
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --show-toplevel
  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE no_git)
if(NOT no_git)
  get_filename_component(top "${top}" REALPATH)
endif()
if(NOT no_git AND top STREQUAL source)
  execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND commit MATCHES "^[0-9a-f]+$")
    string(SUBSTRING "${commit}" 0 ${hash_digits} build)
    execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
      OUTPUT_VARIABLE changes ERROR_QUIET RESULT_VARIABLE failed)
    if(failed OR NOT changes STREQUAL "")
      string(APPEND build "-dirty")
    endif()
  endif()
elseif(EXISTS "${SOURCE_DIR}/cmake/build_commit.txt")
  file(READ "${SOURCE_DIR}/cmake/build_commit.txt" archived)
  if(archived MATCHES "^([0-9a-f]+) ")
    string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${hash_digits} build)
  endif()
endif()
set(text "/* Which build this is; written by the build (cmake/build_id.cmake). */
#define TAVRIN_BUILD \"${build}\"
#define TAVRIN_VERSION_BUILD \"${VERSION} (${build})\"
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
