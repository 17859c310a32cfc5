# tressel_embed_version(<target> <version> [DESCRIPTION <text>] [ICON <file.ico>]
#                       [MANIFEST <file.manifest>])
# Gives an executable its file version as data, in the form its platform reads:
# - Linux: an ELF note (owner "Tressel", type 1) holding the four parts as two 32-bit
#   words, like the fixed version data of other platforms;
# - Windows: a VERSIONINFO resource, with the icon and the manifest when named.
# The program reads the version back from its own file.
set(TRESSEL_VERSION_NOTE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version_note.cpp.in)
set(TRESSEL_VERSION_RESOURCE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version_resource.rc.in)

function(tressel_embed_version target version)
  cmake_parse_arguments(ARG "" "DESCRIPTION;ICON;MANIFEST" "" ${ARGN})
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts count)
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(GET parts 0 major)
  list(GET parts 1 minor)
  list(GET parts 2 patch)
  list(GET parts 3 tweak)
  foreach(part IN ITEMS ${major} ${minor} ${patch} ${tweak})
    if(part GREATER 65535)
      message(FATAL_ERROR "Version part ${part} of ${version} does not fit 16 bits")
    endif()
  endforeach()
  set(TRESSEL_NOTE_VERSION "${major}.${minor}.${patch}.${tweak}")
  if(WIN32)
    set(TRESSEL_RC_VERSION "${major},${minor},${patch},${tweak}")
    set(TRESSEL_RC_NAME ${target})
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(output_name)
      set(TRESSEL_RC_NAME ${output_name})
    endif()
    set(TRESSEL_RC_DESCRIPTION "${ARG_DESCRIPTION}")
    set(TRESSEL_RC_EXTRA "")
    if(ARG_ICON)
      string(APPEND TRESSEL_RC_EXTRA "1 ICON \"${ARG_ICON}\"\n")
    endif()
    if(ARG_MANIFEST)
      string(APPEND TRESSEL_RC_EXTRA "1 24 \"${ARG_MANIFEST}\"\n")  # RT_MANIFEST
    endif()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${TRESSEL_VERSION_RESOURCE_TEMPLATE} ${out} @ONLY)
    target_sources(${target} PRIVATE ${out})
    if(ARG_ICON OR ARG_MANIFEST)
      set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS "${ARG_ICON};${ARG_MANIFEST}")
    endif()
  else()
    math(EXPR TRESSEL_NOTE_MOST "(${major} << 16) | ${minor}")
    math(EXPR TRESSEL_NOTE_LEAST "(${patch} << 16) | ${tweak}")
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.cpp)
    configure_file(${TRESSEL_VERSION_NOTE_TEMPLATE} ${out} @ONLY)
    target_sources(${target} PRIVATE ${out})
  endif()
endfunction()

# The program icon for Windows executables, packed from the PNGs the window uses.
if(WIN32)
  find_program(TRESSEL_PYTHON3 python3 REQUIRED)
  set(TRESSEL_WINDOWS_ICON ${CMAKE_BINARY_DIR}/tressel.ico)
  add_custom_command(OUTPUT ${TRESSEL_WINDOWS_ICON}
    COMMAND ${TRESSEL_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/png_to_ico.py ${TRESSEL_WINDOWS_ICON}
            ${PROJECT_SOURCE_DIR}/resources/icons/tressel_48.png
            ${PROJECT_SOURCE_DIR}/resources/icons/tressel_256.png
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/png_to_ico.py
            ${PROJECT_SOURCE_DIR}/resources/icons/tressel_48.png
            ${PROJECT_SOURCE_DIR}/resources/icons/tressel_256.png
    VERBATIM)
  add_custom_target(tressel_windows_icon DEPENDS ${TRESSEL_WINDOWS_ICON})
endif()
