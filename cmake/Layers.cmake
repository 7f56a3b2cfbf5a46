# SPDX-License-Identifier: MIT
# The layers of the program, bottom first. A layer is a folder: its files
# are the .h and .cpp files that lie there (a file joins its layer by lying
# in its folder, and no folder belongs to two layers), built into one
# library. It may include from itself and from the layers it uses, directly
# or through them, only. A layer that lists PUBLIC headers keeps the rest of
# its headers to itself: another layer may include only those, and they
# include no other header of their own layer. The linker keeps calls from
# going upward; cmake/CheckLayers.cmake (a test) keeps includes from doing
# so, and refuses a layer named by anything but a folder.
set(KIVORAN_LAYERS base screen toolkit store formats services forms backend commands app testsupport)

# What every layer shares: failures, files, ASCII case, UTF-8.
set(KIVORAN_LAYER_base_FOLDER base)
set(KIVORAN_LAYER_base_USES)

# The cell screen, events, keys and the terminal input.
set(KIVORAN_LAYER_screen_FOLDER ui/screen)
set(KIVORAN_LAYER_screen_USES base)

# The forms toolkit: forms, controls, loops, dispatch, painter.
set(KIVORAN_LAYER_toolkit_FOLDER ui/toolkit)
set(KIVORAN_LAYER_toolkit_USES screen)
# What a form module may include: the toolkit, the design types, what a
# handler is given and what a list's rows come from. Forms, controls, the
# painter and the rest are private.
set(KIVORAN_LAYER_toolkit_PUBLIC
    ui/toolkit/toolkit.h ui/toolkit/design.h ui/toolkit/events.h ui/toolkit/list_source.h)

# The data file: the contact table on SQLite, its text order on ICU, the
# search index, the UIDs and kept cards, the sync's and the import's tables.
set(KIVORAN_LAYER_store_FOLDER store)
set(KIVORAN_LAYER_store_USES base)

# The formats of contacts: vCard, CSV, the table of field names, cards kept
# whole and what they become when they go out.
set(KIVORAN_LAYER_formats_FOLDER formats)
set(KIVORAN_LAYER_formats_USES store)

# The files and devices around the card file: the settings file, the help
# file, the printer channel and its devices.
set(KIVORAN_LAYER_services_FOLDER services)
set(KIVORAN_LAYER_services_USES base)

# The form modules, the program-wide state they share and the handlers of
# settings and printouts.
set(KIVORAN_LAYER_forms_FOLDER forms)
set(KIVORAN_LAYER_forms_USES toolkit formats services)

# The curses terminal.
set(KIVORAN_LAYER_backend_FOLDER ui/terminal)
set(KIVORAN_LAYER_backend_USES screen)

# The sub-commands that work on the files without a terminal.
set(KIVORAN_LAYER_commands_FOLDER commands)
set(KIVORAN_LAYER_commands_USES formats services)

# The program (every form module declared to the toolkit) and its entry
# point, which the program's executable is built of, not the library.
set(KIVORAN_LAYER_app_FOLDER app)
set(KIVORAN_LAYER_app_USES forms backend commands)
set(KIVORAN_LAYER_app_ENTRY app/main.cpp)

# The headless terminal: linked by the tests and the benchmarks, never by
# the program.
set(KIVORAN_LAYER_testsupport_FOLDER ui/testing)
set(KIVORAN_LAYER_testsupport_USES screen)

# The files of a layer, as absolute paths, into OUT.
function(kivoran_layer_files layer root out)
  set(folder ${KIVORAN_LAYER_${layer}_FOLDER})
  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB files ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
  else()
    file(GLOB files CONFIGURE_DEPENDS ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The files of a layer its library is built of: all but its entry point.
function(kivoran_layer_library_files layer root out)
  kivoran_layer_files(${layer} ${root} files)
  foreach(entry ${KIVORAN_LAYER_${layer}_ENTRY})
    list(REMOVE_ITEM files ${root}/${entry})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The public headers of a layer, as absolute paths, into OUT; nothing when
# the layer lists none (then every header of it is public).
function(kivoran_layer_public_headers layer root out)
  set(files)
  foreach(pattern ${KIVORAN_LAYER_${layer}_PUBLIC})
    file(GLOB matched ${root}/${pattern})
    list(APPEND files ${matched})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The layers a layer may include from: itself and everything it uses,
# directly or through the layers it uses.
function(kivoran_layer_reach layer out)
  set(reach ${layer})
  set(pending ${KIVORAN_LAYER_${layer}_USES})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST reach)
      list(APPEND reach ${next})
      list(APPEND pending ${KIVORAN_LAYER_${next}_USES})
    endif()
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()
