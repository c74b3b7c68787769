# Compiles a test program's Java classes, with the engine's com.vestan.tavro.Native, into one class
# path folder handed to the program as VESTAN_TEST_JAVA_CLASSES. Nothing happens without javac:
# the program's Java tests then skip.
#   vestan_test_java_classes(<test target> <folder of .java files>)
find_package(Java COMPONENTS Development)
function(vestan_test_java_classes target java_dir)
  if(NOT TARGET ${target} OR NOT Java_JAVAC_EXECUTABLE)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${java_dir}/*.java" "${PROJECT_SOURCE_DIR}/engine/bridge/java/*.java")
  set(classes "${CMAKE_CURRENT_BINARY_DIR}/${target}-java-classes")
  add_custom_command(
    OUTPUT "${classes}.stamp"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${classes}"
    COMMAND "${Java_JAVAC_EXECUTABLE}" -encoding UTF-8 -Xlint:all -Werror -d "${classes}" ${sources}
    COMMAND "${CMAKE_COMMAND}" -E touch "${classes}.stamp"
    DEPENDS ${sources}
    COMMENT "Compiling the Java classes of ${target}")
  add_custom_target(${target}_java DEPENDS "${classes}.stamp")
  add_dependencies(${target} ${target}_java)
  target_compile_definitions(${target} PRIVATE VESTAN_TEST_JAVA_CLASSES="${classes}")
endfunction()
