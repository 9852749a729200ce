# find_package(Tavrin) for an installed Tavrin kit: defines Tavrin::Tavrin,
# the DLL with its public header and the import library for this compiler.
get_filename_component(_tavrin_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT TARGET Tavrin::Tavrin)
  if(MSVC)
    set(_tavrin_implib "${_tavrin_prefix}/lib/Tavrin.lib")
  else()
    set(_tavrin_implib "${_tavrin_prefix}/lib/libTavrin.dll.a")
  endif()
  add_library(Tavrin::Tavrin SHARED IMPORTED)
  set_target_properties(Tavrin::Tavrin PROPERTIES
    IMPORTED_LOCATION "${_tavrin_prefix}/bin/Tavrin.dll"
    IMPORTED_IMPLIB "${_tavrin_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_tavrin_prefix}/include")
  unset(_tavrin_implib)
endif()
unset(_tavrin_prefix)
