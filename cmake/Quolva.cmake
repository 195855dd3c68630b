# Shared helpers for the areas of the project.

# quolva_area(<area>): adds src/<area> when it exists. Areas are added in
# dependency order (see src/CMakeLists.txt).
macro(quolva_area area)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/CMakeLists.txt)
    add_subdirectory(${area})
  endif()
endmacro()

# quolva_add_test(<name> AREA <label> SOURCES ... LIBS ... [ENV k=v ...] [TIMEOUT s]
#                 [WITHOUT_STYLE_LIBRARY])
# One QtTest executable, registered with CTest under the area's label. Each test
# gets its own config home, so no test sees another's preference store. Tests link
# Qt Quick Controls' library for QQuickStyle (the app does not); one that looks at
# what the app's own links map goes WITHOUT_STYLE_LIBRARY.
function(quolva_add_test name)
  cmake_parse_arguments(T "WITHOUT_STYLE_LIBRARY" "AREA;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  if(NOT T_WITHOUT_STYLE_LIBRARY)
    target_link_libraries(${name} PRIVATE Qt6::QuickControls2)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(home ${CMAKE_BINARY_DIR}/testhome/${name})
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_AREA}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;XDG_CONFIG_HOME=${home}/config;HOME=${home};QUOLVA_SOURCE_DIR=${CMAKE_SOURCE_DIR};${T_ENV}")
endfunction()
