# `cmake --install <build> [--prefix <folder>]` lays out a station: the program in
# <folder>/app/, whose relative paths find the folders beside it, those folders
# empty (a station brings its own catalogue, kernels, products and translations),
# and the driver setup launchers where they were built. Nothing else of the build
# installs: tests, benchmarks, the simulator and the demo tools have no rule.
# `--component demo` adds the demo set to such a layout; a plain install never does.

# Installed under /usr/local, the program would look for /usr/local/Config.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /opt/fendra CACHE PATH "The station's folder" FORCE)
endif()

install(TARGETS Fendra6Rls RUNTIME DESTINATION app)
foreach(folder Config Language Kernel Products Images/Jpg)
  install(DIRECTORY DESTINATION ${folder})
endforeach()
if(TARGET launchers_windows)
  install(PROGRAMS ${PROJECT_BINARY_DIR}/launchers/Kaldis.exe ${PROJECT_BINARY_DIR}/launchers/Ombrin.exe
          DESTINATION app)
endif()

# The demo set as the build staged it beside app/. Its settings only where the
# station has none: the program saves the user's own over them, and those stay.
install(FILES ${PROJECT_BINARY_DIR}/Config/hwconfig.xml DESTINATION Config
        COMPONENT demo EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/Language/Language.db DESTINATION Language
        COMPONENT demo EXCLUDE_FROM_ALL)
foreach(folder Kernel Products Images/Jpg)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/${folder}/ DESTINATION ${folder} COMPONENT demo EXCLUDE_FROM_ALL)
endforeach()
install(CODE "
  execute_process(COMMAND \"$<TARGET_FILE:fendra_demo_set>\" --settings \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\"
                  RESULT_VARIABLE staged)
  if(NOT staged EQUAL 0)
    message(FATAL_ERROR \"The demo settings could not be put in place\")
  endif()"
  COMPONENT demo EXCLUDE_FROM_ALL)

# The test installs this build tree into folders of its own and runs the program there.
if(FENDRA_TESTS)
  set(launchers_built 0)
  if(TARGET launchers_windows)
    set(launchers_built 1)
    add_dependencies(app_StationInstallTest launchers_windows)
  endif()
  target_compile_definitions(app_StationInstallTest PRIVATE
    FENDRA_CMAKE="${CMAKE_COMMAND}" FENDRA_BUILD_DIR="${PROJECT_BINARY_DIR}"
    FENDRA_DEMO_CONTROLLER="$<TARGET_FILE:demo-controller>" FENDRA_LAUNCHERS_BUILT=${launchers_built})
  add_dependencies(app_StationInstallTest Fendra6Rls demo-controller demo_set fendra_demo_set)
endif()
