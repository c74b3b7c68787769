#pragma once

namespace Engine {

// What a line wider than its rectangle does: break at word boundaries, or run past the edge.
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };

// What lines below the rectangle's bottom do: drop out, or run past the edge.
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

}  // namespace Engine
