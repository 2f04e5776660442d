# A subsystem library is static once it has sources; until then an interface
# target stands in so that the tree configures while it grows.
function(tavrisk_library name)
  if(ARGN)
    add_library(${name} STATIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
  endif()
endfunction()

# The floors of the house, lowest first.  A library links only libraries on
# floors below its own, so nothing reaches up: not the engine into the
# session or the application, not the tools into the session.
set(TAVRISK_FLOORS
  "tavrisk_system"
  "tavrisk_platform,tavrisk_base,tavrisk_evidence"
  "tavrisk_engine,tavrisk_core"
  "tavrisk_recording"
  "tavrisk_tools,tavrisk_session"
  "tavrisk_ui,tavrisk_commandline")

# The index of the floor that holds `target` in `out`, or -1.
function(tavrisk_floor_of target out)
  set(index 0)
  foreach(floor IN LISTS TAVRISK_FLOORS)
    string(REPLACE "," ";" members "${floor}")
    if(target IN_LIST members)
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

function(tavrisk_check_floors name)
  tavrisk_floor_of(${name} own)
  if(own EQUAL -1)
    return()
  endif()
  foreach(lib IN LISTS ARGN)
    tavrisk_floor_of(${lib} other)
    if(NOT other EQUAL -1 AND NOT other LESS own)
      message(FATAL_ERROR "${name} may not link ${lib}: it is not on a lower floor")
    endif()
  endforeach()
endfunction()

function(tavrisk_link name)
  tavrisk_check_floors(${name} ${ARGN})
  get_target_property(kind ${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# tavrisk_add_test(name command [args...])
# Every test goes through here: it runs in an account of its own, with an
# empty home and XDG folders made fresh for the run (tests/support/run-isolated.sh).
function(tavrisk_add_test name)
  add_test(NAME ${name}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/run-isolated.sh ${CMAKE_BINARY_DIR}/test-scratch ${name} ${ARGN})
endfunction()

# tavrisk_test(NAME name LABEL label SOURCES ... LIBS ...)
# A GoogleTest executable registered with CTest under its subsystem label.
# A test of widgets also gets the guard that fails it on a message box left
# open (tests/support/WidgetTests.h).
function(tavrisk_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(TARGET tavrisk_widgettestsupport AND NOT tavrisk_widgettestsupport IN_LIST T_LIBS)
    foreach(lib tavrisk_ui tavrisk_tools Qt::Widgets)
      if(lib IN_LIST T_LIBS)
        target_link_libraries(${T_NAME} PRIVATE tavrisk_widgettestsupport)
        break()
      endif()
    endforeach()
  endif()
  tavrisk_add_test(${T_NAME} $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(environment "TAVRISK_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "TAVRISK_BUILD_DIR=${CMAKE_BINARY_DIR}"
    "QT_QPA_PLATFORM=offscreen"
    # The toolkit starts as in the program (platform/ToolkitStart.h): without
    # the GL integration on X that nothing of ours uses.
    "QT_XCB_GL_INTEGRATION=none")
  # Sanitizer builds silence what happens inside the uninstrumented libraries;
  # the program copies that tests start inherit the same settings.
  # run-isolated.sh gathers the reports of all of the test's processes.
  if(TAVRISK_ASAN)
    list(APPEND environment "TAVRISK_SANITIZER=address")
    list(APPEND environment "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp")
    # On Wayland the toolkit loads its EGL integration, and with it the GL
    # driver whose leak lsan.supp cannot name, even for windows it fills
    # through shared memory; an integration of no such name keeps it out.
    list(APPEND environment "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none")
  endif()
  if(TAVRISK_TSAN)
    list(APPEND environment "TAVRISK_SANITIZER=thread")
    list(APPEND environment "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/tsan.supp")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${environment}")
endfunction()
