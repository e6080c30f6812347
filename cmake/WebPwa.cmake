# Makes the web build installable and playable offline: the web manifest,
# the game's icons (192 and 512 pixels, drawn from the scene's art by the
# native build's share-picture baker) and the service worker the page
# registers, written last over the finished folder so that its cache is
# named after exactly the files the build made.
#
# Included by the web build; once every target is defined it calls
#   qwel_web_pwa(WEB_DIR <build/web> BAKER <qwel-bake-share-picture> SCENE_SVG <scene.svg>
#                AFTER <every target that writes into WEB_DIR>)
# with the web build's folder, the native build's baker and the targets of
# src/app/web (the page's program and files).
function(qwel_web_pwa)
  cmake_parse_arguments(PWA "" "WEB_DIR;BAKER;SCENE_SVG" "AFTER" ${ARGN})
  set(src ${PROJECT_SOURCE_DIR}/web/pwa)
  set(outputs)
  # Each icon is drawn at full colour into the build tree (the tests compare
  # against it), then written to the page as a palette picture.
  set(full ${CMAKE_BINARY_DIR}/icons)
  foreach(size 192 512)
    set(icon ${PWA_WEB_DIR}/icon-${size}.png)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PWA_WEB_DIR} ${full}
      COMMAND ${PWA_BAKER} ${src}/icon.svg ${PWA_SCENE_SVG} ${full}/icon-${size}.png ${size}
      COMMAND ${QWEL_PNGQUANT} ${QWEL_PNGQUANT_OPTIONS} --output ${icon} ${full}/icon-${size}.png
      DEPENDS ${src}/icon.svg ${PWA_SCENE_SVG} ${PWA_BAKER}
      COMMENT "Baking the ${size} px icon"
      VERBATIM)
    list(APPEND outputs ${icon})
  endforeach()
  # The favicon, so that a browser's tab shows the game and its request for
  # favicon.ico is answered: the face closer than the icon's, at the sizes a
  # tab, a bookmark and a desktop shortcut take, drawn at full colour into
  # the build tree (the tests compare against it) and put in the icon file
  # as palette pictures, as the icons are (5 kB instead of 9).
  set(favicon_sizes)
  foreach(size 16 32 48)
    add_custom_command(
      OUTPUT ${full}/favicon-${size}.png ${full}/favicon-${size}-palette.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${full}
      COMMAND ${PWA_BAKER} ${src}/favicon.svg ${PWA_SCENE_SVG} ${full}/favicon-${size}.png ${size}
      COMMAND ${QWEL_PNGQUANT} ${QWEL_PNGQUANT_OPTIONS} --output ${full}/favicon-${size}-palette.png ${full}/favicon-${size}.png
      DEPENDS ${src}/favicon.svg ${PWA_SCENE_SVG} ${PWA_BAKER}
      VERBATIM)
    list(APPEND favicon_sizes ${full}/favicon-${size}-palette.png)
  endforeach()
  list(TRANSFORM favicon_sizes PREPEND --raw= OUTPUT_VARIABLE favicon_raw)
  add_custom_command(
    OUTPUT ${PWA_WEB_DIR}/favicon.ico
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PWA_WEB_DIR}
    COMMAND ${QWEL_ICOTOOL} --create --output=${PWA_WEB_DIR}/favicon.ico ${favicon_raw}
    DEPENDS ${favicon_sizes}
    COMMENT "Making the favicon"
    VERBATIM)
  list(APPEND outputs ${PWA_WEB_DIR}/favicon.ico)
  foreach(file manifest.webmanifest)
    add_custom_command(
      OUTPUT ${PWA_WEB_DIR}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src}/${file} ${PWA_WEB_DIR}/${file}
      DEPENDS ${src}/${file}
      VERBATIM)
    list(APPEND outputs ${PWA_WEB_DIR}/${file})
  endforeach()
  add_custom_target(qwel_web_pwa_files ALL DEPENDS ${outputs})

  # Runs at every build, after everything else has written its files; the
  # worker changes only when one of them did.
  add_custom_target(qwel_web_service_worker ALL
    COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${PWA_WEB_DIR} -DTEMPLATE=${src}/sw.js.in
            -P ${PROJECT_SOURCE_DIR}/cmake/WebServiceWorker.cmake
    COMMENT "Writing the service worker"
    VERBATIM)
  add_dependencies(qwel_web_service_worker qwel_web_pwa_files ${PWA_AFTER})
endfunction()

function(qwel_web_pwa_for_the_page)
  get_property(page_targets DIRECTORY ${PROJECT_SOURCE_DIR}/src/app/web PROPERTY BUILDSYSTEM_TARGETS)
  qwel_web_pwa(WEB_DIR ${QWEL_WEB_OUT} BAKER ${QWEL_NATIVE_BUILD}/bin/qwel-bake-share-picture
               SCENE_SVG ${PROJECT_SOURCE_DIR}/assets/scene.svg AFTER ${page_targets})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qwel_web_pwa_for_the_page)
