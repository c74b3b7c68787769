#pragma once

#include <lua.hpp>

#include <cstddef>
#include <cstdint>

namespace Engine {

// Lua 5.4's pattern language (captures, position captures, anchors, %b, %f, classes, sets, the
// quantifiers * + - ?, back references), matched without recursion: the choices still open are
// kept in a fixed stack of frames, so no pattern can exhaust the C stack. It has room for as
// many open choices as the stock matcher's recursion limit ("pattern too complex"), and errors
// where that one does, with the same texts. Every few thousand steps it asks the script budget
// whether the entry is past its time limit, which raises the limit's error.
//
// Errors are Lua errors (a longjmp over the caller): the matcher owns no resources, and its
// caller may hold none either while it matches.
class LuaPatternMatcher {
 public:
  static constexpr int kMaxCaptures = 32;  // LUA_MAXCAPTURES of the stock library
  // Open choices at once (the stock matcher's 200 nested calls, less the outermost one).
  static constexpr int kMaxChoices = 199;
  // What a capture's length says besides a length.
  static constexpr ptrdiff_t kUnfinished = -1;
  static constexpr ptrdiff_t kPosition = -2;

  // The pattern is without the anchor '^' the caller handled.
  LuaPatternMatcher(lua_State* L, const char* subject, size_t subjectSize, const char* pattern, size_t patternSize);

  // The end of a match of the whole pattern starting at start (inside the subject, or its end),
  // or nullptr. The captures are the match's until the next call.
  const char* MatchAt(const char* start);

  const char* Subject() const { return subject_; }
  const char* SubjectEnd() const { return subjectEnd_; }
  int CaptureCount() const { return level_; }

  // Pushes capture i of the match from start to end: its text, or its position for a position
  // capture; with no captures, capture 0 is the whole match. Returns 1.
  int PushCapture(int i, const char* start, const char* end);
  // Pushes every capture (the whole match when there are none and start is given); returns
  // how many.
  int PushCaptures(const char* start, const char* end);
  // Adds capture i to the buffer, as PushCapture would push it; the buffer is on top.
  void AddCapture(luaL_Buffer& buffer, int i, const char* start, const char* end);

 private:
  struct Capture {
    const char* start;
    ptrdiff_t length;
  };
  enum class Choice : uint8_t { Optional, Greedy, Lazy, Opened, Closed };
  // A point to come back to when the rest of the pattern fails from here.
  struct Frame {
    Choice choice;
    int capture;          // Closed: the capture it closed
    const char* at;       // Optional: where the item matched; Lazy: where the rest was tried;
                          // Greedy: where the repetitions that may be given back start
    const char* item;     // Lazy: the item repeated
    const char* itemEnd;  // the item's end (its quantifier follows)
    ptrdiff_t repeats;    // Greedy: repetitions still to give back
  };

  // The end of the single-character item at p (a character, '.', a %class or a [set]).
  const char* ItemEnd(const char* p) const;
  bool ItemMatches(unsigned char c, const char* item, const char* itemEnd) const;
  bool SetMatches(unsigned char c, const char* set, const char* setEnd) const;
  // How many characters from s the item matches in a row.
  ptrdiff_t Repeats(const char* s, const char* item, const char* itemEnd);
  const char* Balanced(const char* s, const char* p);
  const char* BackReference(const char* s, char digit);
  // Claims the next frame: raises "pattern too complex" when all are open.
  Frame& Open(Choice choice);
  const char* ResolveCapture(int i, const char* start, const char* end, ptrdiff_t* length);
  // Spends steps; past the budget's check interval, asks whether the entry ran out of time.
  void Spend(ptrdiff_t steps) {
    stepsLeft_ -= steps;
    if (stepsLeft_ <= 0) [[unlikely]]
      CheckTime();
  }
  void CheckTime();

  lua_State* L_;
  const char* subject_;
  const char* subjectEnd_;
  const char* pattern_;
  const char* patternEnd_;
  ptrdiff_t stepsLeft_;
  int level_ = 0;
  int open_ = 0;
  Capture captures_[kMaxCaptures];
  Frame frames_[kMaxChoices];
};

}  // namespace Engine
