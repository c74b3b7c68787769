# The JNI backend of the Java bridge, built when a JDK is found; without one the bridge has its
# stand-ins only.
find_package(JNI COMPONENTS JVM)
if(JNI_FOUND AND TARGET JNI::JVM)
  file(GLOB vestan_bridge_jni_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/jni/*.cpp")
  target_sources(vestan_engine_bridge PRIVATE ${vestan_bridge_jni_sources})
  target_compile_definitions(vestan_engine_bridge PRIVATE VESTAN_HAVE_JNI)
  target_link_libraries(vestan_engine_bridge PUBLIC JNI::JVM)
  message(STATUS "Java bridge: JNI backend (${JAVA_JVM_LIBRARY})")
else()
  message(STATUS "Java bridge: no JDK found, stand-ins only")
endif()

# Compiled into each program that may start a Java VM (see the file).
set(VESTAN_JAVA_SANITIZER_OPTIONS "${CMAKE_CURRENT_LIST_DIR}/sanitizer/SanitizerOptions.cpp" CACHE INTERNAL "")
