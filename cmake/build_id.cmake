# Writes the header that says which build this is: the version with the
# short hash of the commit built, "0.2.0 (abc1234)", or "(unknown build)"
# without git. Run at every build, it rewrites the header only when that
# changes, so nothing is rebuilt for nothing; the same commit always gives
# the same text, which keeps a release reproducible.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P build_id.cmake
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=7 HEAD
  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR commit STREQUAL "")
  set(build "unknown build")
else()
  set(build "${commit}")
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
