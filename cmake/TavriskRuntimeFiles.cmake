# Files the program looks up beside itself: Qt's Chinese translation and the
# UI font.  The build lays copies next to the binary; an installed program
# finds them in <prefix>/share/tavrisk, as links into the packages that own them.
include(GNUInstallDirs)

set(TAVRISK_QT_TRANSLATION /usr/share/qt${TAVRISK_QT_VERSION}/translations/qt_zh_CN.qm
    CACHE FILEPATH "Qt's own Chinese translation, laid beside the program")
set(TAVRISK_UI_FONT /usr/share/fonts/truetype/wqy/wqy-microhei.ttc
    CACHE FILEPATH "CJK font laid beside the program as msyh.ttc")

set(runtime_files)
# qt_zh_CN.qm is a catalogue of the module translations beside it; without
# them it does not load.
set(translation_files)
if(EXISTS ${TAVRISK_QT_TRANSLATION})
  get_filename_component(translation_dir ${TAVRISK_QT_TRANSLATION} DIRECTORY)
  list(APPEND translation_files ${TAVRISK_QT_TRANSLATION})
  foreach(module qtbase qtscript qtmultimedia qtxmlpatterns)
    if(EXISTS ${translation_dir}/${module}_zh_CN.qm)
      list(APPEND translation_files ${translation_dir}/${module}_zh_CN.qm)
    endif()
  endforeach()
else()
  message(STATUS "No ${TAVRISK_QT_TRANSLATION} (package ${TAVRISK_QT_TRANSLATIONS_PACKAGE}): Qt's dialogs stay in English")
endif()
foreach(file ${translation_files})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${TAVRISK_RUNTIME_DIR}/translations/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVRISK_RUNTIME_DIR}/translations
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${TAVRISK_RUNTIME_DIR}/translations/${name}
    DEPENDS ${file} VERBATIM)
  list(APPEND runtime_files ${TAVRISK_RUNTIME_DIR}/translations/${name})
endforeach()
if(EXISTS ${TAVRISK_UI_FONT})
  add_custom_command(OUTPUT ${TAVRISK_RUNTIME_DIR}/msyh.ttc
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TAVRISK_UI_FONT} ${TAVRISK_RUNTIME_DIR}/msyh.ttc
    DEPENDS ${TAVRISK_UI_FONT} VERBATIM)
  list(APPEND runtime_files ${TAVRISK_RUNTIME_DIR}/msyh.ttc)
else()
  message(STATUS "No ${TAVRISK_UI_FONT} (package fonts-wqy-microhei): the UI font falls back to the system's")
endif()
# The manual, typeset from its Markdown source by a small tool of our own.
add_executable(make_manual ${CMAKE_SOURCE_DIR}/doc/manual/make_manual.cpp)
target_link_libraries(make_manual PRIVATE Qt::Gui)
set_target_properties(make_manual PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
add_custom_command(OUTPUT ${TAVRISK_RUNTIME_DIR}/manual.pdf
  # (Leak checks off: an AddressSanitizer build would fail on the screen Qt's
  # offscreen platform leaves behind at exit.)
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:make_manual> ${CMAKE_SOURCE_DIR}/doc/manual/manual.md ${TAVRISK_RUNTIME_DIR}/manual.pdf
  DEPENDS make_manual ${CMAKE_SOURCE_DIR}/doc/manual/manual.md VERBATIM)
list(APPEND runtime_files ${TAVRISK_RUNTIME_DIR}/manual.pdf)
add_custom_target(tavrisk_runtime_files ALL DEPENDS ${runtime_files})
add_dependencies(tavrisk tavrisk_runtime_files)

include(${CMAKE_SOURCE_DIR}/cmake/TavriskInstall.cmake)
