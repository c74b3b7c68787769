/*
 * Builds the text for a missing Java method, with one "String" per argument: "send" with two
 * arguments reads 'static String send(String, String)'.
 */
#include "engine/bridge/JavaError.h"

namespace Engine {

JavaMethodNotFound JavaMethodNotFound::Of(const std::string& className, const std::string& method,
                                          size_t argumentCount) {
  std::string parameters;
  for (size_t i = 0; i < argumentCount; ++i) parameters += i == 0 ? "String" : ", String";
  return JavaMethodNotFound("Java method 'static String " + method + "(" + parameters + ")' not found in class '" +
                            className + "'");
}

}  // namespace Engine
