# SPDX-License-Identifier: MIT
# Fails when a file that states the version states another than project()
# in CMakeLists.txt, where the version lives: the manual page's title line,
# the newest entry of debian/changelog and the newest heading of NEWS.
#   cmake -DSOURCE_DIR=<checkout> -DVERSION=<version> -P cmake/CheckVersion.cmake
cmake_minimum_required(VERSION 3.25)

# The first line of a file that matches a regular expression, into OUT.
function(first_line_matching file regex out)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "${regex}" LIMIT_COUNT 1)
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

string(REPLACE "." "\\." version_pattern "${VERSION}")
set(checks
    "doc/kivoran.1|^\\.TH |^\\.TH KIVORAN 1 [^ ]+ \"kivoran ${version_pattern}\" "
    "debian/changelog|^kivoran |^kivoran \\(${version_pattern}\\) "
    "NEWS|^Version |^Version ${version_pattern} ")
set(failures 0)
foreach(check ${checks})
  string(REPLACE "|" ";" parts "${check}")
  list(GET parts 0 file)
  list(GET parts 1 line_regex)
  list(GET parts 2 expected)
  first_line_matching(${file} "${line_regex}" line)
  if(NOT line MATCHES "${expected}")
    message(SEND_ERROR "${file} states another version than ${VERSION}: '${line}'")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures EQUAL 0)
  message(STATUS "doc/kivoran.1, debian/changelog and NEWS state version ${VERSION}")
endif()
