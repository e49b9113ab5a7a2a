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

# Folders and the demo set are laid out by steps of our own: install(DIRECTORY)
# would make folders with the installer's umask and reset the modes of folders an
# administrator set. Shared trees and folders of other entries are refused before
# anything is installed, the demo set's install included.
install(CODE "
  include(\"${CMAKE_CURRENT_LIST_DIR}/StationInstallSteps.cmake\")
  fendra_refuse_foreign_prefix(\"\${CMAKE_INSTALL_PREFIX}\" \"$<TARGET_FILE_NAME:Fendra6Rls>\")"
  ALL_COMPONENTS)
install(CODE "
  foreach(folder app Config Language Kernel Products Images/Jpg)
    fendra_station_folder(\"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${folder}\")
  endforeach()")

# The programs get 0755 whatever the umask.
install(TARGETS Fendra6Rls RUNTIME DESTINATION app)
if(TARGET launchers_windows)
  install(PROGRAMS ${PROJECT_BINARY_DIR}/launchers/Kaldis.exe ${PROJECT_BINARY_DIR}/launchers/Ombrin.exe
          DESTINATION app)
endif()

# The demo set as the build staged it beside app/, its files 0644; its settings
# only where the station has none.
install(CODE "fendra_install_demo_set(\"${PROJECT_BINARY_DIR}\" \"$<TARGET_FILE:fendra_demo_set>\")"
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
