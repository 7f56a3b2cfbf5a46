# SPDX-License-Identifier: MIT
# One place that sets warnings and sanitizers for every target.
function(kivoran_set_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wshadow -Wpedantic -Wconversion -Wno-sign-conversion)
  # GCC 12 reports -Wrestrict on std::string concatenation in optimized
  # builds, a known false positive of that release.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(KIVORAN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(KIVORAN_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  # Coverage for libFuzzer in every library, so that it steers by the code
  # under test; only the fuzz targets link libFuzzer itself.
  if(KIVORAN_FUZZ)
    target_compile_options(${target} PRIVATE
      -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
