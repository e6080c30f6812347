# cmake -DQWEL_ASSET_DIR=dir -DQWEL_HASHES_OUT=file.cpp -P HashAssets.cmake
# Writes the C++ list of every file the build put in the asset folder, with
# its size and SHA-256, for the start-up check of the shipped files. Run at
# every build after the assets are made; the source is rewritten only when a
# hash changed, so an unchanged build compiles nothing.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files RELATIVE "${QWEL_ASSET_DIR}" "${QWEL_ASSET_DIR}/*")
list(SORT files)
set(entries "")
foreach(file ${files})
  # The asset folder is also CMake's build folder of assets/: its own files
  # are not shipped.
  if(file MATCHES "^CMakeFiles/" OR file MATCHES "(^|/)(cmake_install\\.cmake|CTestTestfile\\.cmake|Makefile)$")
    continue()
  endif()
  file(SHA256 "${QWEL_ASSET_DIR}/${file}" hash)
  file(SIZE "${QWEL_ASSET_DIR}/${file}" size)
  string(APPEND entries "      {\"${file}\", ${size}u, \"${hash}\"},\n")
endforeach()
set(source "// Generated at build time from the asset folder; do not edit.
#include \"app/shipped_assets.hpp\"

namespace qwel {

const std::vector<ShippedAsset>& shippedAssets() {
  static const std::vector<ShippedAsset> assets{
${entries}  };
  return assets;
}

}  // namespace qwel
")
set(old "")
if(EXISTS "${QWEL_HASHES_OUT}")
  file(READ "${QWEL_HASHES_OUT}" old)
endif()
if(NOT old STREQUAL source)
  file(WRITE "${QWEL_HASHES_OUT}" "${source}")
endif()
