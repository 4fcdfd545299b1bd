# What `cmake --install` puts where (GNUInstallDirs), and the Debian package (`cpack -G DEB`):
# the program and its window program, the desktop entry, the icons and the screenshot the build
# makes with the program itself, the AppStream metadata, the manual page and the documents.
# Included from the top CMakeLists.txt for the native build.
include(GNUInstallDirs)

set(QOLT_APP_ID "org.qolt.qolt" CACHE STRING
  "The application's reverse-DNS id: the desktop entry's, the icons' and the AppStream metadata's name")
set(QOLT_SCREENSHOT_URL "https://qolt.invalid/screenshots/qolt-${PROJECT_VERSION}.png" CACHE STRING
  "Where the screenshot the build makes (share/doc/qolt/qolt-screenshot.png) is published, for the AppStream metadata")
set(QOLT_MAINTAINER "The QOLT developers <maintainer@qolt.invalid>" CACHE STRING
  "The Debian package's maintainer, Name <address>")
set(QOLT_ICON_SIZES 16 32 48 64 128 256)

set(QOLT_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(QOLT_GEN_DIR ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# The release date as the Debian changelog writes it (RFC 5322, with the day of the week).
string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" _ "${QOLT_RELEASE_DATE}")
if(NOT CMAKE_MATCH_0)
  message(FATAL_ERROR "QOLT_RELEASE_DATE must be YYYY-MM-DD, not '${QOLT_RELEASE_DATE}'")
endif()
math(EXPR _y "${CMAKE_MATCH_1}")
math(EXPR _m "1${CMAKE_MATCH_2} - 100")
math(EXPR _d "1${CMAKE_MATCH_3} - 100")
set(_month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
math(EXPR _i "${_m} - 1")
list(GET _month_offsets ${_i} _offset)
if(_m LESS 3)
  math(EXPR _y "${_y} - 1")
endif()
math(EXPR _weekday "(${_y} + ${_y} / 4 - ${_y} / 100 + ${_y} / 400 + ${_offset} + ${_d}) % 7")
set(_day_names Sun Mon Tue Wed Thu Fri Sat)
set(_month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET _day_names ${_weekday} _day_name)
list(GET _month_names ${_i} _month_name)
set(QOLT_RELEASE_DATE_RFC "${_day_name}, ${CMAKE_MATCH_3} ${_month_name} ${CMAKE_MATCH_1} 12:00:00 +0000")

configure_file(${QOLT_PACKAGING_DIR}/qolt.desktop.in ${QOLT_GEN_DIR}/${QOLT_APP_ID}.desktop @ONLY)
configure_file(${QOLT_PACKAGING_DIR}/qolt.metainfo.xml.in ${QOLT_GEN_DIR}/${QOLT_APP_ID}.metainfo.xml @ONLY)
configure_file(${QOLT_PACKAGING_DIR}/qolt.6.in ${QOLT_GEN_DIR}/qolt.6 @ONLY)
configure_file(${QOLT_PACKAGING_DIR}/changelog.in ${QOLT_GEN_DIR}/changelog @ONLY)

# The icons: the game's figure, drawn by the game's own catalogue and blown up by whole numbers.
add_executable(qolt_icons tools/qolt_icons.cpp)
target_link_libraries(qolt_icons PRIVATE qolt_headless)
target_compile_options(qolt_icons PRIVATE ${QOLT_WARNINGS})
set(QOLT_ICON_FILES)
set(QOLT_ICON_ARGS)
foreach(size ${QOLT_ICON_SIZES})
  set(file ${QOLT_GEN_DIR}/icons/${size}x${size}/apps/${QOLT_APP_ID}.png)
  list(APPEND QOLT_ICON_FILES ${file})
  list(APPEND QOLT_ICON_ARGS ${size} ${file})
  list(APPEND QOLT_ICON_DIRS ${QOLT_GEN_DIR}/icons/${size}x${size}/apps)
endforeach()
add_custom_command(OUTPUT ${QOLT_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QOLT_ICON_DIRS}
  COMMAND qolt_icons ${QOLT_ICON_ARGS}
  DEPENDS qolt_icons
  COMMENT "Drawing the icons from the game's figure")

# The screenshot: a moment of phase 1, as the headless runner plays it in virtual time.
set(QOLT_SCREENSHOT ${QOLT_GEN_DIR}/qolt-screenshot.png)
add_custom_command(OUTPUT ${QOLT_SCREENSHOT}
  COMMAND qolt --headless --script ${QOLT_PACKAGING_DIR}/screenshot.script
  WORKING_DIRECTORY ${QOLT_GEN_DIR}
  DEPENDS qolt ${QOLT_PACKAGING_DIR}/screenshot.script
  COMMENT "Taking the screenshot with the headless runner")

# The manual page and the changelog compressed as Debian keeps them (no name or time inside).
find_program(QOLT_GZIP gzip REQUIRED)
foreach(doc man/qolt.6 doc/changelog)
  get_filename_component(name ${doc} NAME)
  get_filename_component(sub ${doc} DIRECTORY)
  set(out ${QOLT_GEN_DIR}/${sub}/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOLT_GEN_DIR}/${sub}
    COMMAND ${CMAKE_COMMAND} -E copy ${QOLT_GEN_DIR}/${name} ${QOLT_GEN_DIR}/${sub}/${name}
    COMMAND ${QOLT_GZIP} -9nf ${QOLT_GEN_DIR}/${sub}/${name}
    DEPENDS ${QOLT_GEN_DIR}/${name}
    COMMENT "Compressing ${name}")
  list(APPEND QOLT_COMPRESSED ${out})
endforeach()

add_custom_target(qolt_install_files ALL DEPENDS ${QOLT_ICON_FILES} ${QOLT_SCREENSHOT} ${QOLT_COMPRESSED})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS qolt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET qolt-window)
  install(TARGETS qolt-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/qolt)
endif()
install(FILES ${QOLT_GEN_DIR}/${QOLT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QOLT_GEN_DIR}/${QOLT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${QOLT_GEN_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${QOLT_GEN_DIR}/man/qolt.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md QUIRKS.md ${QOLT_SCREENSHOT} ${QOLT_PACKAGING_DIR}/copyright ${QOLT_GEN_DIR}/doc/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package (preset "package": the program in /usr/games, as Debian keeps games): its dependencies worked out from the libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qolt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The QOLT developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "QOLT is a single-screen arcade platform game. You steer a small figure on a
floor and four levels of platforms; two enemies come out of the pipes at the
top of the screen and walk down, level by level. Jump up under an enemy's
platform to turn it over, then kick it off the screen; a POW block turns both
over at once, and a fireball crosses the screen now and then.
.
The game runs on an emulated PC of the early 1990s (a 320x200 screen of 256
colours, the PC speaker, the keyboard, a game-port joystick) in an SDL2
window, with the keyboard or a gamepad. Its headless runner plays scripts in
virtual time and writes screenshots, traces and sound, for tests and
automation.
.
The package also holds the game as a libretro core (qolt_libretro.so) for
RetroArch, GNOME Games and the other libretro frontends, with exact save
states.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QOLT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
include(CPack)
