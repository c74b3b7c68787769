# The Java activity of the native activity bridge tests.
if(TARGET test_shell_script)
  # The program may start a Java VM: its sanitizer settings let Java keep its own signals.
  target_sources(test_shell_script PRIVATE "${VESTAN_JAVA_SANITIZER_OPTIONS}")
endif()
vestan_test_java_classes(test_shell_script "${CMAKE_CURRENT_LIST_DIR}/java")
