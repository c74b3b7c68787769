# The bridge tests' Java classes.
vestan_test_java_classes(test_engine_bridge "${CMAKE_CURRENT_LIST_DIR}/java")
