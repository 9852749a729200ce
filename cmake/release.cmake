# The release package: one zip per architecture, unpacking into
# Tavrin-<version>-<win32|win64>/ with the installed kit and the documents
# a user reads first.
install(FILES LICENSE README.md CHANGELOG.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tavrin)
set(CPACK_PACKAGE_VENDOR "the Tavrin authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Tavrin-${PROJECT_VERSION}-${TAVRIN_PACKAGE_ARCH})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)

add_test(NAME release_package
  COMMAND ${TAVRIN_KIT_ENV} bash ${PROJECT_SOURCE_DIR}/tests/kit/check_release_package.sh
    ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_SOURCE_DIR} Tavrin-${PROJECT_VERSION}-${TAVRIN_PACKAGE_ARCH})
