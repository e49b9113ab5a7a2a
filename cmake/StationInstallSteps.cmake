# The steps of a station's install that the plain install rules cannot take: the
# install script includes this file (see StationInstall.cmake), so everything here
# runs at install time, with the installer's umask.

# The program finds its data beside app/: in a shared tree such as /usr/local, app/,
# Config/ and the rest would land at the tree's top, among everybody's files; in a
# folder of other entries (/opt, /srv, /home ...) among that folder's own. So a
# prefix must be a shared tree's never, and hold nothing but a station: missing or
# empty, a station already (its program in app/, whatever the administrator added
# beside it), or the station's own folders alone (a station whose program was
# removed, or one its administrator started with the maker's data). That last is
# looked at where this install writes, below DESTDIR; the shared trees are refused
# below any DESTDIR, as the staged tree is meant for them.
function(fendra_refuse_foreign_prefix prefix program)
  set(elsewhere "install the station into a folder of its own, for example --prefix /opt/fendra")
  if(prefix STREQUAL "")
    set(prefix /) # the install script takes a prefix's last "/" off
  endif()
  file(REAL_PATH "${prefix}" real)
  string(REGEX REPLACE "(.)/+$" "\\1" real "${real}")
  if(real MATCHES "^/(usr(/local)?)?$")
    message(FATAL_ERROR "${real} is a shared tree, not a station's folder: ${elsewhere}")
  endif()

  file(REAL_PATH "$ENV{DESTDIR}${prefix}" written)
  if(EXISTS "${written}/app/${program}" OR IS_SYMLINK "${written}/app/${program}")
    return()
  endif()
  string(REGEX REPLACE "([][*?])" "[\\1]" literal "${written}") # its name is no pattern
  file(GLOB entries RELATIVE "${written}" "${literal}/*")
  # lost+found is the file system's own: a fresh one mounted for the station holds it.
  list(REMOVE_ITEM entries app Config Language Kernel Products Images lost+found)
  if(entries)
    list(SORT entries)
    list(LENGTH entries count)
    list(SUBLIST entries 0 3 shown)
    list(JOIN shown ", " shown)
    if(count GREATER 3)
      string(APPEND shown ", ...")
    endif()
    message(FATAL_ERROR "${written} holds entries of its own (${shown}) and is no station "
                        "(it has no app/${program}): ${elsewhere}")
  endif()
endfunction()

# Makes a station's folder, and any of its parents that is missing, 0755 whatever
# the installer's umask, so that every user of the station reaches the program and
# its data. A folder that exists keeps its mode, owner and group: what an
# administrator set survives every upgrade.
function(fendra_station_folder folder)
  if(IS_DIRECTORY "${folder}")
    return()
  endif()
  get_filename_component(parent "${folder}" DIRECTORY)
  if(parent AND NOT parent STREQUAL folder)
    fendra_station_folder("${parent}")
  endif()
  file(MAKE_DIRECTORY "${folder}")
  file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                     WORLD_READ WORLD_EXECUTE)
  message(STATUS "Installing: ${folder}")
endfunction()

# The demo set as the build staged it beside app/ (staged: the build folder) into
# the station (below DESTDIR): its files 0644, listed in the install manifest, its
# folders made as above. A macro, so that the files it installs reach the
# manifest. The demo's settings go in only where the station has none (the
# program saves the user's own over them, and those stay as they are), by the
# build's tool, then made readable to every user of the station.
macro(fendra_install_demo_set staged settings_tool)
  set(fendra_station "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  foreach(fendra_folder Config Language Kernel Products Images/Jpg)
    fendra_station_folder("${fendra_station}/${fendra_folder}")
  endforeach()
  file(GLOB_RECURSE fendra_demo_entries RELATIVE "${staged}" LIST_DIRECTORIES true
       "${staged}/Kernel/*" "${staged}/Products/*" "${staged}/Images/Jpg/*")
  list(SORT fendra_demo_entries) # a folder before what it holds
  foreach(fendra_entry Config/hwconfig.xml Language/Language.db ${fendra_demo_entries})
    if(IS_DIRECTORY "${staged}/${fendra_entry}")
      fendra_station_folder("${fendra_station}/${fendra_entry}")
    else()
      get_filename_component(fendra_destination "${fendra_entry}" DIRECTORY)
      file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${fendra_destination}" TYPE FILE
           FILES "${staged}/${fendra_entry}")
    endif()
  endforeach()

  set(fendra_settings "${fendra_station}/Config/Fendra.ini")
  if(EXISTS "${fendra_settings}" OR IS_SYMLINK "${fendra_settings}")
    message(STATUS "Kept: ${fendra_settings}")
  else()
    execute_process(COMMAND "${settings_tool}" --settings "${fendra_station}" RESULT_VARIABLE fendra_staged)
    if(NOT fendra_staged EQUAL 0)
      message(FATAL_ERROR "The demo settings could not be put in place")
    endif()
    file(CHMOD "${fendra_settings}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    message(STATUS "Installing: ${fendra_settings}")
  endif()
endmacro()
