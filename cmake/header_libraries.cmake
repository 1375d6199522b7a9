# SPDX-License-Identifier: MIT
# Header-only libraries from Debian's packages, for the console program: CLI11 (arguments) and
# nlohmann-json (JSON). A cross build searches only the Windows side's roots, and the host's
# /usr/include must not reach a Windows compile, so each library's own folder is linked into a
# folder of the build and that folder is the include path.
function(kv_header_library target header)
  find_path(kv_${target}_dir ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
  if(NOT kv_${target}_dir)
    message(FATAL_ERROR "${header} not found: install the Debian package that provides it")
  endif()
  get_filename_component(top ${header} DIRECTORY)
  set(stage ${CMAKE_BINARY_DIR}/header-libraries/${target})
  file(MAKE_DIRECTORY ${stage})
  if(NOT EXISTS ${stage}/${top})
    file(CREATE_LINK ${kv_${target}_dir}/${top} ${stage}/${top} SYMBOLIC)
  endif()
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${stage})
endfunction()

kv_header_library(kv_cli11 CLI/CLI.hpp)
kv_header_library(kv_json nlohmann/json.hpp)
