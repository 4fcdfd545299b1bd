# The browser build: the emulated PC and the game with the page host of src/host/web/, compiled
# by emscripten into qolt_web.js and qolt_web.wasm beside index.html in the folder page/ of the
# build folder: the page's own files and nothing else, so that serving that folder shows no
# build files (CMakeCache.txt, compile_commands.json, with the machine's paths).
# Included from the top CMakeLists.txt when the toolchain is emscripten (preset "web").
#
# The game's transfers, its program end and its error stop are exceptions, and every wait and
# every pause of the pacing must hand control back to the browser; JavaScript-based exceptions
# with Asyncify give both (wasm exceptions together with Asyncify break the build tool here).

set(QOLT_WEB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/src/host/web)

foreach(library qolt_core qolt_session qolt_host qolt_page_logic)
  target_compile_options(${library} PRIVATE -fexceptions)
endforeach()

# The page's own files: its services, its calls into the browser, its hooks and its main (all
# of the folder but its plain logic, which is a library of its own).
file(GLOB QOLT_WEB_SOURCES CONFIGURE_DEPENDS ${QOLT_WEB_DIR}/*.cpp)
list(REMOVE_ITEM QOLT_WEB_SOURCES ${QOLT_PAGE_LOGIC_SOURCES})
add_executable(qolt_web ${QOLT_WEB_SOURCES})
target_link_libraries(qolt_web PRIVATE qolt_page_logic qolt_host qolt_core)
target_compile_options(qolt_web PRIVATE ${QOLT_WARNINGS} -fexceptions)
target_link_options(qolt_web PRIVATE
  -fexceptions
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=0
  "SHELL:--pre-js ${QOLT_WEB_DIR}/web_glue.js")
set(QOLT_WEB_PAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/page)
set_target_properties(qolt_web PROPERTIES SUFFIX ".js" LINK_DEPENDS ${QOLT_WEB_DIR}/web_glue.js
  RUNTIME_OUTPUT_DIRECTORY ${QOLT_WEB_PAGE_DIR})

# The page itself goes beside the program.
set(QOLT_WEB_PAGE ${QOLT_WEB_PAGE_DIR}/index.html)
add_custom_command(OUTPUT ${QOLT_WEB_PAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${QOLT_WEB_DIR}/index.html ${QOLT_WEB_PAGE}
  DEPENDS ${QOLT_WEB_DIR}/index.html
  COMMENT "Copying the page")
add_custom_target(qolt_web_page ALL DEPENDS ${QOLT_WEB_PAGE})
add_dependencies(qolt_web qolt_web_page)
