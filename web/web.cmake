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
  # The pack takes the staging copy below: the sounds as IMA ADPCM, without the recipes and demo.
  "SHELL:--preload-file ${CMAKE_BINARY_DIR}/web-assets@/assets"
  # The catalogs and the CJK typefaces, made at build time.
  "SHELL:--preload-file ${MIMICAT_I18N_DIR}@/i18n"
  # The fonts sit where the desktop build looks for them.
  "SHELL:--preload-file ${font_dir}/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf"
  "SHELL:--preload-file ${font_dir}/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf")
set_property(TARGET mimicat APPEND PROPERTY LINK_DEPENDS ${web_dir}/pre.js ${web_dir}/library_funcs.json
  ${MIMICAT_I18N_OUTPUTS})
configure_file(${web_dir}/index.html ${CMAKE_CURRENT_BINARY_DIR}/index.html COPYONLY)
# The pack is made at link time from a staging copy of assets/ whose sounds are IMA ADPCM, a
# quarter of their PCM size (the desktop keeps the PCM files). The copy is made again when an
# asset or the script changes (only what changed is encoded), and then the game relinks.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set(web_stage_script ${PROJECT_SOURCE_DIR}/scripts/web/stage_assets.py)
set(web_stage_stamp ${CMAKE_BINARY_DIR}/web-assets.stamp)
if(DEFINED ENV{MIMICAT_WEB_JOBS})
  set(web_stage_jobs $ENV{MIMICAT_WEB_JOBS})
else()
  set(web_stage_jobs 4)
endif()
add_custom_command(OUTPUT ${web_stage_stamp}
  COMMAND ${Python3_EXECUTABLE} ${web_stage_script} ${PROJECT_SOURCE_DIR}/assets ${CMAKE_BINARY_DIR}/web-assets
          --jobs ${web_stage_jobs} --stamp ${web_stage_stamp}
  DEPENDS ${web_assets} ${web_stage_script}
  COMMENT "Staging the assets for the browser's pack (sounds as IMA ADPCM)"
  VERBATIM)
add_custom_target(mimicat_web_assets DEPENDS ${web_stage_stamp})
add_dependencies(mimicat mimicat_web_assets)
set_property(TARGET mimicat APPEND PROPERTY LINK_DEPENDS ${web_stage_stamp})
