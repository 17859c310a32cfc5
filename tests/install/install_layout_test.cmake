cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh prefix and checks what a Linux desktop needs: the
# program linked from bin, tressel-copy in bin, its English module, licence and
# third-party notices beside the real executable, the desktop entry and the icons,
# the file managers' service menus and actions. Run with -DBUILD_DIR=... -DPREFIX=... -DMODULE=...
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

foreach(file IN ITEMS libexec/tressel/Tressel libexec/tressel/Tressel.ENU bin/tressel-copy
                      libexec/tressel/LICENSE libexec/tressel/THIRD-PARTY-NOTICES.txt
                      share/applications/tressel.desktop
                      share/icons/hicolor/48x48/apps/tressel.png
                      share/icons/hicolor/256x256/apps/tressel.png
                      share/kio/servicemenus/tressel-folders.desktop
                      share/kio/servicemenus/tressel-files.desktop
                      share/kservices5/ServiceMenus/tressel-folders.desktop
                      share/kservices5/ServiceMenus/tressel-files.desktop
                      share/nemo/actions/tressel-folders.nemo_action
                      share/nemo/actions/tressel-files.nemo_action)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

if(NOT IS_SYMLINK ${PREFIX}/bin/Tressel)
  message(FATAL_ERROR "bin/Tressel is no link")
endif()
file(REAL_PATH ${PREFIX}/bin/Tressel linked)
file(REAL_PATH ${PREFIX}/libexec/tressel/Tressel program)
if(NOT linked STREQUAL program)
  message(FATAL_ERROR "bin/Tressel leads to ${linked}, not ${program}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
  ${PREFIX}/libexec/tressel/Tressel.ENU ${MODULE} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the installed module differs from the one the program carries")
endif()

file(STRINGS ${PREFIX}/share/applications/tressel.desktop entry)
foreach(line IN ITEMS "Type=Application" "Icon=tressel" "Terminal=false")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
# Where the menu starts it is tests/install/desktop_entry_test.sh's; here only what.
list(FILTER entry INCLUDE REGEX "^Exec=.*exec Tressel .*\" sh %F$")
if(NOT entry)
  message(FATAL_ERROR "desktop entry does not start Tressel")
endif()
file(REMOVE_RECURSE ${PREFIX})
