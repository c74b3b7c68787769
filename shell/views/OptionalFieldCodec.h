/*
 * Lets optional strings and optional string lists serve as document fields, by wrapping the codec
 * of the plain type. Read and Copy fill a fresh value and move it in last, so the target keeps its
 * old content if the inner codec throws.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/FieldCodec.h"

namespace Vestan {

// Document fields that may be none: null reads as none, anything else as the value.
template <class T>
struct OptionalFieldCodec {
  static void Read(const nlohmann::json& j, std::optional<T>& v, const Engine::FieldReadContext& ctx) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    T value{};
    Engine::FieldCodec<T>::Read(j, value, ctx);
    v = std::move(value);
  }
  static void Copy(const std::optional<T>& s, std::optional<T>& d, const Engine::FieldCopyContext& ctx) {
    if (!s) {
      d.reset();
      return;
    }
    T value{};
    Engine::FieldCodec<T>::Copy(*s, value, ctx);
    d = std::move(value);
  }
};

}  // namespace Vestan

namespace Engine {

// C++ needs these specializations declared before the first use of FieldCodec with the same types.
template <>
struct FieldCodec<std::optional<std::string>> : Vestan::OptionalFieldCodec<std::string> {};
template <>
struct FieldCodec<std::optional<std::vector<std::string>>> : Vestan::OptionalFieldCodec<std::vector<std::string>> {};

}  // namespace Engine
