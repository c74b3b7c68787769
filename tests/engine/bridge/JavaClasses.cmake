# Compiles the Java classes of the bridge tests, with the engine's com.vestan.tavro.Native, into
# one class path folder handed to the test program.
find_package(Java COMPONENTS Development)
if(TARGET test_engine_bridge AND Java_JAVAC_EXECUTABLE)
  file(GLOB_RECURSE vestan_bridge_java_sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_LIST_DIR}/java/*.java" "${PROJECT_SOURCE_DIR}/engine/bridge/java/*.java")
  set(vestan_bridge_classes "${CMAKE_CURRENT_BINARY_DIR}/engine/bridge/java-classes")
  add_custom_command(
    OUTPUT "${vestan_bridge_classes}.stamp"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${vestan_bridge_classes}"
    COMMAND "${Java_JAVAC_EXECUTABLE}" -encoding UTF-8 -Xlint:all -Werror -d "${vestan_bridge_classes}"
            ${vestan_bridge_java_sources}
    COMMAND "${CMAKE_COMMAND}" -E touch "${vestan_bridge_classes}.stamp"
    DEPENDS ${vestan_bridge_java_sources}
    COMMENT "Compiling the Java classes of the bridge tests")
  add_custom_target(test_engine_bridge_java DEPENDS "${vestan_bridge_classes}.stamp")
  add_dependencies(test_engine_bridge test_engine_bridge_java)
  target_compile_definitions(test_engine_bridge PRIVATE VESTAN_TEST_JAVA_CLASSES="${vestan_bridge_classes}")
endif()
