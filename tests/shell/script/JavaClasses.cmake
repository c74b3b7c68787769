# Compiles the Java activity of the native activity bridge tests, with the engine's
# com.vestan.tavro.Native, into one class path folder handed to the test program.
find_package(Java COMPONENTS Development)
if(TARGET test_shell_script)
  # The program may start a Java VM: its sanitizer settings let Java keep its own signals.
  target_sources(test_shell_script PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/bridge/SanitizerOptions.cpp")
endif()
if(TARGET test_shell_script AND Java_JAVAC_EXECUTABLE)
  file(GLOB_RECURSE vestan_shell_java_sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_LIST_DIR}/java/*.java" "${PROJECT_SOURCE_DIR}/engine/bridge/java/*.java")
  set(vestan_shell_classes "${CMAKE_CURRENT_BINARY_DIR}/shell/script/java-classes")
  add_custom_command(
    OUTPUT "${vestan_shell_classes}.stamp"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${vestan_shell_classes}"
    COMMAND "${Java_JAVAC_EXECUTABLE}" -encoding UTF-8 -Xlint:all -Werror -d "${vestan_shell_classes}"
            ${vestan_shell_java_sources}
    COMMAND "${CMAKE_COMMAND}" -E touch "${vestan_shell_classes}.stamp"
    DEPENDS ${vestan_shell_java_sources}
    COMMENT "Compiling the Java classes of the shell script tests")
  add_custom_target(test_shell_script_java DEPENDS "${vestan_shell_classes}.stamp")
  add_dependencies(test_shell_script test_shell_script_java)
  target_compile_definitions(test_shell_script PRIVATE VESTAN_TEST_JAVA_CLASSES="${vestan_shell_classes}")
endif()
