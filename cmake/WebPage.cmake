# Writes the web build's page, cmake -P script mode:
#   cmake -DWEB_DIR=build/web -DPAGE=web/index.html -DPROGRAM=web/qwel-program.js -DSCRIPT=web/qwel-page.js
#         -P WebPage.cmake
# The page's scripts (the program's side, then the page's own) go inside the page (it runs as the page is parsed, not
# after a request of its own), with the atlas's size classes and their level
# lists written into it from WEB_DIR/assets (the scene's classes, each
# class's list), so that the atlas a screen needs is fetched before anything
# else arrives. Writes WEB_DIR/index.html.
foreach(var WEB_DIR PAGE PROGRAM SCRIPT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "WebPage.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${WEB_DIR}/assets/scene.json" scene)
string(JSON count LENGTH "${scene}" atlas textures)
if(count EQUAL 0)
  message(FATAL_ERROR "WebPage.cmake: ${WEB_DIR}/assets/scene.json names no atlas class")
endif()
math(EXPR last "${count} - 1")
set(classes "")
foreach(i RANGE ${last})
  string(JSON scale GET "${scene}" atlas textures ${i} scale)
  string(JSON tex GET "${scene}" atlas textures ${i} file)
  string(REGEX REPLACE "\\.tex$" "" stem "${tex}")
  if(NOT stem MATCHES "^[A-Za-z0-9._-]+$")
    message(FATAL_ERROR "WebPage.cmake: an atlas class the page cannot name: ${tex}")
  endif()
  file(READ "${WEB_DIR}/assets/${stem}.json" list)
  string(JSON levels GET "${list}" levels)
  string(REGEX REPLACE "[ \n]+" "" levels "${levels}")
  if(NOT classes STREQUAL "")
    string(APPEND classes ",")
  endif()
  string(APPEND classes "{\"scale\":${scale},\"stem\":\"${stem}\",\"levels\":${levels}}")
endforeach()

file(READ "${SCRIPT}" script)
string(FIND "${script}" "/*@QWEL_ATLAS_CLASSES@*/null" at)
if(at EQUAL -1)
  message(FATAL_ERROR "WebPage.cmake: ${SCRIPT} has no place for the atlas classes")
endif()
string(REPLACE "/*@QWEL_ATLAS_CLASSES@*/null" "[${classes}]" script "${script}")
file(READ "${PROGRAM}" program)

# Puts the text of source in place of the page's <script src="NAME"> for it.
function(inline_script page_var text source)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "</script" closes)
  if(NOT closes EQUAL -1)
    message(FATAL_ERROR "WebPage.cmake: ${source} cannot go inside the page: it holds </script")
  endif()
  get_filename_component(name "${source}" NAME)
  set(tag "<script src=\"${name}\"></script>")
  string(FIND "${${page_var}}" "${tag}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "WebPage.cmake: ${PAGE} does not load ${name}")
  endif()
  string(REPLACE "${tag}" "<script>\n${text}</script>" inlined "${${page_var}}")
  set(${page_var} "${inlined}" PARENT_SCOPE)
endfunction()

file(READ "${PAGE}" page)
inline_script(page "${program}" "${PROGRAM}")
inline_script(page "${script}" "${SCRIPT}")
file(WRITE "${WEB_DIR}/index.html.tmp" "${page}")
file(RENAME "${WEB_DIR}/index.html.tmp" "${WEB_DIR}/index.html")
