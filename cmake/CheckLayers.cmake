# SPDX-License-Identifier: MIT
# Fails when a file includes a header of a layer its own layer may not use,
# or a private header of another layer (one its PUBLIC list leaves out), when
# a public header includes a private one of its own layer, or when a program
# file belongs to no layer or to two.
#   cmake -DSOURCE_DIR=<checkout> -P cmake/CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

set(owner_of)
foreach(layer ${KIVORAN_LAYERS})
  kivoran_layer_files(${layer} ${SOURCE_DIR} files)
  foreach(file ${files})
    file(RELATIVE_PATH relative ${SOURCE_DIR} ${file})
    string(MAKE_C_IDENTIFIER "${relative}" key)
    if(DEFINED layer_of_${key})
      message(SEND_ERROR "${relative} is in two layers: ${layer_of_${key}} and ${layer}")
    endif()
    set(layer_of_${key} ${layer})
  endforeach()
  # public_of_<header>: the header may be included from outside its layer.
  kivoran_layer_public_headers(${layer} ${SOURCE_DIR} public)
  if(KIVORAN_LAYER_${layer}_PUBLIC)
    set(has_public_${layer} TRUE)
  endif()
  foreach(file ${public})
    file(RELATIVE_PATH relative ${SOURCE_DIR} ${file})
    string(MAKE_C_IDENTIFIER "${relative}" key)
    set(public_of_${key} TRUE)
  endforeach()
endforeach()

set(failures 0)
file(GLOB_RECURSE program_files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/base/* ${SOURCE_DIR}/ui/* ${SOURCE_DIR}/app/* ${SOURCE_DIR}/shell/*
     ${SOURCE_DIR}/records/* ${SOURCE_DIR}/printing/* ${SOURCE_DIR}/help/*
     ${SOURCE_DIR}/commands/*)
list(FILTER program_files INCLUDE REGEX "\\.(h|cpp)$")
foreach(relative ${program_files})
  string(MAKE_C_IDENTIFIER "${relative}" key)
  if(NOT DEFINED layer_of_${key})
    message(SEND_ERROR "${relative} belongs to no layer (cmake/Layers.cmake)")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  set(layer ${layer_of_${key}})
  kivoran_layer_reach(${layer} reach)
  file(STRINGS ${SOURCE_DIR}/${relative} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    string(MAKE_C_IDENTIFIER "${header}" header_key)
    if(NOT DEFINED layer_of_${header_key})
      message(SEND_ERROR "${relative} includes \"${header}\", which belongs to no layer")
      math(EXPR failures "${failures} + 1")
    elseif(NOT layer_of_${header_key} IN_LIST reach)
      message(SEND_ERROR "${relative} (layer ${layer}) includes \"${header}\" of layer "
                         "${layer_of_${header_key}}, which ${layer} does not use")
      math(EXPR failures "${failures} + 1")
    elseif(NOT layer_of_${header_key} STREQUAL layer AND has_public_${layer_of_${header_key}}
           AND NOT public_of_${header_key})
      message(SEND_ERROR "${relative} (layer ${layer}) includes \"${header}\", a private header of layer "
                         "${layer_of_${header_key}}: only its public ones may be included from outside it")
      math(EXPR failures "${failures} + 1")
    elseif(public_of_${key} AND layer_of_${header_key} STREQUAL layer AND NOT public_of_${header_key})
      message(SEND_ERROR "${relative}, a public header of layer ${layer}, includes \"${header}\", "
                         "a private one of it")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) break the layers")
endif()
message(STATUS "layers: every include goes to the same or a lower layer")
