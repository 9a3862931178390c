# The browser build of the game: mimicat.js and mimicat.wasm, the asset pack mimicat.data, and
# our page, all in the build folder's app/ (served as they are).
set(web_dir ${PROJECT_SOURCE_DIR}/web)
set(font_dir /usr/share/fonts/truetype/dejavu)
set(web_font_dir ${CMAKE_BINARY_DIR}/web-fonts)
set(web_fonts ${web_font_dir}/DejaVuSans.ttf ${web_font_dir}/DejaVuSans-Bold.ttf)
# The folders whose texts (scenes, code) the cut keeps the characters of, beside the catalogs'.
set(web_font_scan)
set(web_font_texts ${PROJECT_SOURCE_DIR}/po/languages.txt)
foreach(dir assets app house pet voice bounce jumper ads effects platform po)
  list(APPEND web_font_scan --scan ${PROJECT_SOURCE_DIR}/${dir})
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.json ${PROJECT_SOURCE_DIR}/${dir}/*.cpp
    ${PROJECT_SOURCE_DIR}/${dir}/*.h ${PROJECT_SOURCE_DIR}/${dir}/*.po ${PROJECT_SOURCE_DIR}/${dir}/*.pot)
  list(APPEND web_font_texts ${texts})
endforeach()
add_custom_command(OUTPUT ${web_fonts}
  COMMAND ${MIMICAT_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/tools/i18n/cut_fonts.py latin
          --po-dir ${PROJECT_SOURCE_DIR}/po --regular ${font_dir}/DejaVuSans.ttf
          --bold ${font_dir}/DejaVuSans-Bold.ttf --out ${web_font_dir} ${web_font_scan}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/i18n/cut_fonts.py ${web_font_texts}
  COMMENT "Cutting DejaVu Sans to the glyphs the game can show"
  VERBATIM)
add_custom_target(mimicat_web_fonts DEPENDS ${web_fonts})
add_dependencies(mimicat mimicat_web_fonts)
target_link_options(mimicat PRIVATE
  -fwasm-exceptions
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
  # DejaVu cut to the glyphs the game can show (a tenth of the whole), where the desktop build
  # looks for the whole fonts.
  "SHELL:--preload-file ${web_font_dir}/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf"
  "SHELL:--preload-file ${web_font_dir}/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf")
set_property(TARGET mimicat APPEND PROPERTY LINK_DEPENDS ${web_dir}/pre.js ${web_dir}/library_funcs.json
  ${MIMICAT_I18N_OUTPUTS} ${web_fonts})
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

# The page's master limiter: the desktop's, built as a module of its own that the page's sound
# path runs in an AudioWorklet (limiter-worklet.js). It needs nothing from outside.
add_executable(mimicat_limiter ${web_dir}/limiter.cpp ${PROJECT_SOURCE_DIR}/platform/audio/Loudness.cpp)
target_include_directories(mimicat_limiter PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(mimicat_limiter PRIVATE -fno-exceptions -O2)
target_link_options(mimicat_limiter PRIVATE -fno-exceptions -O2 --no-entry -sSTANDALONE_WASM
  -sTOTAL_STACK=65536 -sINITIAL_MEMORY=1MB -sALLOW_MEMORY_GROWTH=0)
target_link_libraries(mimicat_limiter PRIVATE mimicat_warnings)
set_target_properties(mimicat_limiter PROPERTIES OUTPUT_NAME mimicat-limiter SUFFIX .wasm)
configure_file(${web_dir}/limiter-worklet.js ${CMAKE_CURRENT_BINARY_DIR}/limiter-worklet.js COPYONLY)

# The installable app: manifest, icons and the service worker, which keeps every file above
# by its fingerprint, so it is written again whenever one of them changes.
file(GLOB web_icons CONFIGURE_DEPENDS ${web_dir}/icons/*.svg)
set(pwa_script ${PROJECT_SOURCE_DIR}/scripts/web/stage_pwa.py)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/sw.js
  COMMAND ${Python3_EXECUTABLE} ${pwa_script} ${web_dir} ${CMAKE_CURRENT_BINARY_DIR}
  DEPENDS mimicat mimicat_limiter ${pwa_script} ${web_dir}/sw.js ${web_dir}/manifest.webmanifest ${web_icons}
          ${web_dir}/index.html ${web_dir}/limiter-worklet.js
  COMMENT "The app's manifest, icons and service worker"
  VERBATIM)
add_custom_target(mimicat_pwa ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/sw.js)

# A build that keeps the functions' names in the wasm, for the browser's profiler:
# cmake --preset web -B build/web-profile -DMIMICAT_WEB_PROFILE=ON.
option(MIMICAT_WEB_PROFILE "Keep function names in the browser build for profiling" OFF)
if(MIMICAT_WEB_PROFILE)
  target_link_options(mimicat PRIVATE --profiling-funcs)
endif()
