# The browser build of the game: mimicat.js and mimicat.wasm, the asset pack mimicat.data, and
# our page, all in the build folder's app/ (served as they are).
set(web_dir ${PROJECT_SOURCE_DIR}/web)
set(font_dir /usr/share/fonts/truetype/dejavu)
target_link_options(mimicat PRIVATE
  -fexceptions
  -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sEXIT_RUNTIME=0
  -sMIN_WEBGL_VERSION=1
  # The browser tests read the game's outputs (--dump) from its file system.
  "-sEXPORTED_RUNTIME_METHODS=['FS']"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_dir}/library_funcs.json"
  "SHELL:--pre-js ${web_dir}/pre.js"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
  "SHELL:--exclude-file ${PROJECT_SOURCE_DIR}/assets/demo"
  "SHELL:--exclude-file ${PROJECT_SOURCE_DIR}/assets/sounds/recipes"
  # The fonts sit where the desktop build looks for them.
  "SHELL:--preload-file ${font_dir}/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf"
  "SHELL:--preload-file ${font_dir}/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf")
set_property(TARGET mimicat APPEND PROPERTY LINK_DEPENDS ${web_dir}/pre.js ${web_dir}/library_funcs.json)
configure_file(${web_dir}/index.html ${CMAKE_CURRENT_BINARY_DIR}/index.html COPYONLY)
# The pack is made at link time, so a changed asset relinks.
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set_property(TARGET mimicat APPEND PROPERTY LINK_DEPENDS ${web_assets})
