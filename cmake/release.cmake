# The release package: one zip per architecture, unpacking into
# Tavrin-<version>-<win32|win64>/ with the installed kit and the documents
# a user reads first.
if(TAVRIN_ARCH STREQUAL "x86")
  set(TAVRIN_ARCH_WORDS "32-bit (x86) Windows")
  set(TAVRIN_OTHER_PACKAGE_ARCH win64)
else()
  set(TAVRIN_ARCH_WORDS "64-bit (x64) Windows")
  set(TAVRIN_OTHER_PACKAGE_ARCH win32)
endif()
# The kit's own README, written for whoever unpacked it.
set(TAVRIN_KIT_README ${CMAKE_CURRENT_BINARY_DIR}/kit-README.md)
set(VERSION ${PROJECT_VERSION})
set(ARCH_WORDS ${TAVRIN_ARCH_WORDS})
set(OTHER_PACKAGE ${TAVRIN_OTHER_PACKAGE_ARCH})
# In the repository the README sits in docs/kit/; in the zip, at the top,
# beside docs/: its links to the other pages change with it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/kit/README.md)
file(READ docs/kit/README.md TAVRIN_KIT_README_TEXT)
string(REPLACE "](../" "](docs/" TAVRIN_KIT_README_TEXT "${TAVRIN_KIT_README_TEXT}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/kit-README.md.in "${TAVRIN_KIT_README_TEXT}")
configure_file(${CMAKE_CURRENT_BINARY_DIR}/kit-README.md.in ${TAVRIN_KIT_README} @ONLY)
install(FILES LICENSE CHANGELOG.md DESTINATION .)
install(FILES ${TAVRIN_KIT_README} DESTINATION . RENAME README.md)
install(FILES docs/other-languages.md DESTINATION docs)
install(FILES bindings/Tavrin.cs bindings/Tavrin.bas bindings/Tavrin.pas bindings/tavrin.py
  DESTINATION bindings)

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
set_tests_properties(release_package PROPERTIES TIMEOUT 300)
