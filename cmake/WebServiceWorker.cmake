# Writes the web build's service worker, cmake -P script mode:
#   cmake -DWEB_DIR=build/web -DTEMPLATE=web/pwa/sw.js.in -P WebServiceWorker.cmake
# It lists every file of the finished build folder (the worker itself
# apart), names the build after their paths and contents, and fills both
# into the template as WEB_DIR/sw.js. A build whose files are the same keeps
# the same worker, so a browser re-downloads the game only when it changed.
foreach(var WEB_DIR TEMPLATE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "WebServiceWorker.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT IS_DIRECTORY "${WEB_DIR}")
  message(FATAL_ERROR "WebServiceWorker.cmake: ${WEB_DIR} is not a folder")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${WEB_DIR}" "${WEB_DIR}/*")
list(SORT files)
set(listing "")
set(urls "\"./\"")
foreach(f ${files})
  # The worker, dot files and a temporary a tool left are not the game.
  if(f STREQUAL "sw.js" OR f MATCHES "(^|/)\\." OR f MATCHES "\\.tmp$")
    continue()
  endif()
  # Every size class of the atlas is a picture of its own: the worker keeps
  # the one the page fetched (the page names it), not all of them.
  set(precache TRUE)
  if(f MATCHES "^assets/atlas-.*\\.webp$")
    set(precache FALSE)
  endif()
  if(f MATCHES "[\"\\\\]")
    message(FATAL_ERROR "WebServiceWorker.cmake: a file name the worker cannot list: ${f}")
  endif()
  file(SHA256 "${WEB_DIR}/${f}" hash)
  string(APPEND listing "${f} ${hash}\n")
  if(precache)
    string(APPEND urls ", \"${f}\"")
  endif()
endforeach()
# The worker's own code is part of the build too.
file(SHA256 "${TEMPLATE}" template_hash)
string(SHA256 id "${listing}sw.js ${template_hash}\n")
string(SUBSTRING "${id}" 0 16 QWEL_WEB_BUILD_ID)
set(QWEL_WEB_FILES "[${urls}]")
configure_file("${TEMPLATE}" "${WEB_DIR}/sw.js" @ONLY)
