/*
 * Matches a Lua pattern at one position of a subject by backtracking without recursion. MatchAt
 * walks the pattern and the subject together and opens a frame for each step it may have to undo
 * or retry; on a failure it unwinds those frames, latest first, until one offers another way.
 * Single characters, classes and sets are tested through two tables built at compile time. The
 * captures of the last MatchAt stay in the matcher, so the capture methods must run after a
 * successful match and before the next one. Work is charged through Spend as it goes, so long
 * matches also reach the script's time limit.
 */
#include "engine/script/LuaPatternMatcher.h"

#include <array>
#include <cstring>

#include "engine/script/ScriptBudget.h"

namespace Engine {

namespace {
// Steps between two looks at the time limit: a look costs about as much as a few steps.
constexpr ptrdiff_t kStepsPerCheck = 4096;

// The classes of the C locale, one bit each, for every byte. Fixed rather than read from the
// C library, so a script matches the same on every device whatever its locale.
enum ClassBit : uint16_t {
  kAlpha = 1 << 0,
  kControl = 1 << 1,
  kDigit = 1 << 2,
  kGraph = 1 << 3,
  kLower = 1 << 4,
  kPunct = 1 << 5,
  kSpace = 1 << 6,
  kUpper = 1 << 7,
  kAlnum = 1 << 8,
  kHex = 1 << 9,
  kZero = 1 << 10,
};

// Sorts bytes by their ASCII ranges; 'b', for example, gets kLower, kAlpha, kAlnum, kHex and
// kGraph. Bytes from 128 up get no bit at all, so '%a' rejects them and '%A' accepts them.
constexpr std::array<uint16_t, 256> MakeClassTable() {
  std::array<uint16_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    uint16_t bits = 0;
    bool upper = c >= 'A' && c <= 'Z';
    bool lower = c >= 'a' && c <= 'z';
    bool digit = c >= '0' && c <= '9';
    bool graph = c > ' ' && c < 127;
    if (upper) bits |= kUpper | kAlpha | kAlnum;
    if (lower) bits |= kLower | kAlpha | kAlnum;
    if (digit) bits |= kDigit | kAlnum | kHex;
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) bits |= kHex;
    if (graph) bits |= kGraph;
    if (graph && !upper && !lower && !digit) bits |= kPunct;
    if (c < ' ' || c == 127) bits |= kControl;
    if (c == ' ' || (c >= '\t' && c <= '\r')) bits |= kSpace;
    if (c == 0) bits |= kZero;
    table[c] = bits;
  }
  return table;
}
constexpr std::array<uint16_t, 256> kClasses = MakeClassTable();

// The class a letter after '%' names (in either case), or 0: then it stands for itself.
constexpr std::array<uint16_t, 256> MakeClassLetters() {
  std::array<uint16_t, 256> letters{};
  const struct {
    char letter;
    uint16_t bit;
  } names[] = {{'a', kAlpha}, {'c', kControl}, {'d', kDigit}, {'g', kGraph}, {'l', kLower}, {'p', kPunct},
               {'s', kSpace}, {'u', kUpper},   {'w', kAlnum}, {'x', kHex},   {'z', kZero}};
  for (const auto& name : names) {
    letters[static_cast<unsigned char>(name.letter)] = name.bit;
    // Both cases share one bit; ClassMatches looks at the case of the letter to decide on the
    // complement.
    letters[static_cast<unsigned char>(name.letter - 'a' + 'A')] = name.bit;
  }
  return letters;
}
constexpr std::array<uint16_t, 256> kClassLetters = MakeClassLetters();

// Whether c is in the class %letter; an upper-case letter is the complement.
inline bool ClassMatches(unsigned char c, unsigned char letter) {
  uint16_t bit = kClassLetters[letter];
  // No class has this letter, so the escape means the character itself: '%.' matches a dot and
  // nothing else.
  if (bit == 0) return c == letter;
  bool in = (kClasses[c] & bit) != 0;
  return (letter >= 'A' && letter <= 'Z') ? !in : in;
}

inline bool IsQuantifierThatMayBeEmpty(char q) { return q == '*' || q == '?' || q == '-'; }
}  // namespace

// Keeps pointers into both texts, so the caller must keep the strings alive while the matcher is
// used. Ends are held as pointers, which lets zero bytes appear in either text. A leading '^' gets
// no special treatment here: callers that want an anchor strip it first.
LuaPatternMatcher::LuaPatternMatcher(lua_State* L, const char* subject, size_t subjectSize, const char* pattern,
                                     size_t patternSize)
    : L_(L),
      subject_(subject),
      subjectEnd_(subject + subjectSize),
      pattern_(pattern),
      patternEnd_(pattern + patternSize),
      stepsLeft_(kStepsPerCheck) {}

// Refills the allowance before looking at the budget, so the next look comes a full interval
// later.
void LuaPatternMatcher::CheckTime() {
  stepsLeft_ = kStepsPerCheck;
  ScriptBudget::CheckTime(L_);
}

// Returns the position just past the single-character item at p, where a quantifier may follow. p
// must be before the pattern's end. Malformed items raise a Lua error here, so the code that later
// reads an item can rely on its shape.
const char* LuaPatternMatcher::ItemEnd(const char* p) const {
  char c = *p++;
  if (c == '%') {
    if (p == patternEnd_) luaL_error(L_, "malformed pattern (ends with '%%')");
    return p + 1;
  }
  if (c == '[') {
    if (p < patternEnd_ && *p == '^') ++p;
    // The first member may be ']' itself; a '%' takes the next character with it.
    for (;;) {
      if (p == patternEnd_) luaL_error(L_, "malformed pattern (missing ']')");
      char member = *p++;
      if (member == '%' && p < patternEnd_) ++p;
      // Tested after a member has been consumed, which is what lets ']' come first: in '[]a]' the
      // set ends at the second ']'. In '[%]]' the escape has already taken the first one.
      if (p < patternEnd_ && *p == ']') return p + 1;
    }
  }
  return p;
}

bool LuaPatternMatcher::SetMatches(unsigned char c, const char* set, const char* setEnd) const {
  // set is at '[', setEnd at the closing ']'.
  const char* p = set + 1;
  bool in = true;
  if (*p == '^') {
    in = false;
    ++p;
  }
  // The first member after '[' or '[^' is taken even if it is ']'.
  for (; p < setEnd; ++p) {
    if (*p == '%') {
      ++p;
      if (ClassMatches(c, static_cast<unsigned char>(*p))) return in;
    } else if (p + 2 < setEnd && p[1] == '-') {
      if (static_cast<unsigned char>(p[0]) <= c && c <= static_cast<unsigned char>(p[2])) return in;
      p += 2;
    } else if (static_cast<unsigned char>(*p) == c) {
      return in;
    }
  }
  return !in;
}

bool LuaPatternMatcher::ItemMatches(unsigned char c, const char* item, const char* itemEnd) const {
  switch (*item) {
    case '.':
      return true;
    case '%':
      return ClassMatches(c, static_cast<unsigned char>(item[1]));
    case '[':
      return SetMatches(c, item, itemEnd - 1);
    default:
      return static_cast<unsigned char>(*item) == c;
  }
}

// Counts how many characters in a row from s match the item, without moving s. Zero is a valid
// result, as when '+' has already used the last matching character. For '.' the rest of the
// subject is taken without a scan.
ptrdiff_t LuaPatternMatcher::Repeats(const char* s, const char* item, const char* itemEnd) {
  ptrdiff_t count = 0;
  if (*item == '.') {
    count = subjectEnd_ - s;
  } else {
    while (s + count < subjectEnd_ && ItemMatches(static_cast<unsigned char>(s[count]), item, itemEnd)) ++count;
  }
  Spend(count);
  return count;
}

// Returns the position after the balanced run starting at s, or null. With '%b()' on '(a(b)c)' the
// depth goes 1, 2, 1, 0 and the result is s + 7.
const char* LuaPatternMatcher::Balanced(const char* s, const char* p) {
  // p is after "%b": the opening and the closing character.
  if (patternEnd_ - p < 2) luaL_error(L_, "malformed pattern (missing arguments to '%%b')");
  if (s == subjectEnd_ || *s != p[0]) return nullptr;
  char open = p[0], close = p[1];
  int depth = 1;
  for (const char* at = s + 1; at < subjectEnd_; ++at) {
    // The closing character is tested first, so when both are the same, as in '%b||', the second
    // one ends the run instead of nesting deeper.
    if (*at == close) {
      if (--depth == 0) {
        Spend(at - s);
        return at + 1;
      }
    } else if (*at == open) {
      ++depth;
    }
  }
  Spend(subjectEnd_ - s);
  return nullptr;
}

const char* LuaPatternMatcher::BackReference(const char* s, char digit) {
  int i = digit - '1';
  // '%0' gives i = -1 and is refused here, as is a reference to a capture that is still open, such
  // as '(a%1)'.
  if (i < 0 || i >= level_ || captures_[i].length == kUnfinished) luaL_error(L_, "invalid capture index %%%d", i + 1);
  ptrdiff_t length = captures_[i].length;
  // A position capture has no text: nothing repeats it.
  if (length < 0 || subjectEnd_ - s < length) return nullptr;
  Spend(length);
  return std::memcmp(captures_[i].start, s, static_cast<size_t>(length)) == 0 ? s + length : nullptr;
}

// Sets the choice alone: the other fields may hold values from an earlier use of the slot, so the
// caller must fill those the backtracking reads for that choice. A quantified item takes one frame
// however often it repeats, so the limit depends on the pattern's length and not on the subject's.
LuaPatternMatcher::Frame& LuaPatternMatcher::Open(Choice choice) {
  if (open_ == kMaxChoices) luaL_error(L_, "pattern too complex");
  Frame& frame = frames_[open_++];
  frame.choice = choice;
  return frame;
}

// Returns the end of the match that begins exactly at start, or null; trying later starts is up to
// the caller. Each call drops the captures and frames of the previous one.
const char* LuaPatternMatcher::MatchAt(const char* start) {
  const char* s = start;
  const char* p = pattern_;
  level_ = 0;
  open_ = 0;
  for (;;) {
    Spend(1);
    if (p == patternEnd_) return s;
    // Each case either goes on (continue) or fails (break to the backtracking below).
    bool failed = false;
    switch (*p) {
      case '(': {
        if (level_ == kMaxCaptures) luaL_error(L_, "too many captures");
        bool position = p + 1 < patternEnd_ && p[1] == ')';
        captures_[level_] = {s, position ? kPosition : kUnfinished};
        ++level_;
        // Opening and closing a capture are logged like choices, though they offer no alternative.
        // Unwinding them in reverse order puts the captures back as they were when an older choice
        // was made.
        Open(Choice::Opened);
        p += position ? 2 : 1;
        continue;
      }
      // Closes the innermost capture still open: in '(a(b)c)' the first ')' ends capture 1 and the
      // second ends capture 0. Position captures are passed over, as they are complete from the
      // start.
      case ')': {
        int i = level_ - 1;
        while (i >= 0 && captures_[i].length != kUnfinished) --i;
        if (i < 0) luaL_error(L_, "invalid pattern capture");
        captures_[i].length = s - captures_[i].start;
        Open(Choice::Closed).capture = i;
        ++p;
        continue;
      }
      case '$':
        if (p + 1 == patternEnd_) {
          if (s == subjectEnd_) return s;
          failed = true;
        }
        break;
      case '%':
        // A lone '%' at the end falls through to ItemEnd, which raises the error for it.
        if (p + 1 == patternEnd_) break;
        if (p[1] == 'b') {
          s = Balanced(s, p + 2);
          if (!s) {
            failed = true;
            break;
          }
          p += 4;
          continue;
        }
        if (p[1] == 'f') {
          p += 2;
          if (p == patternEnd_ || *p != '[') luaL_error(L_, "missing '[' after '%%f' in pattern");
          const char* setEnd = ItemEnd(p);
          // The frontier needs the character before s outside the set and the one at s inside it,
          // with a zero byte standing in at either edge of the subject. The look back stops at the
          // subject's start, not at the match's, so a search from a later position still sees the
          // preceding character.
          unsigned char before = s == subject_ ? 0 : static_cast<unsigned char>(s[-1]);
          unsigned char here = s == subjectEnd_ ? 0 : static_cast<unsigned char>(*s);
          if (SetMatches(before, p, setEnd - 1) || !SetMatches(here, p, setEnd - 1)) {
            failed = true;
            break;
          }
          p = setEnd;
          continue;
        }
        if (p[1] >= '0' && p[1] <= '9') {
          s = BackReference(s, p[1]);
          if (!s) {
            failed = true;
            break;
          }
          p += 2;
          continue;
        }
        break;
      default:
        break;
    }
    if (!failed) {
      // A single-character item, perhaps quantified.
      const char* itemEnd = ItemEnd(p);
      char quantifier = itemEnd < patternEnd_ ? *itemEnd : '\0';
      bool matches = s < subjectEnd_ && ItemMatches(static_cast<unsigned char>(*s), p, itemEnd);
      if (!matches) {
        // With no match here, zero repetitions are the one way left, so no frame is needed: p
        // skips the item and its quantifier. A '+' or an unquantified item fails instead.
        if (IsQuantifierThatMayBeEmpty(quantifier)) {
          p = itemEnd + 1;
          continue;
        }
        failed = true;
      } else {
        switch (quantifier) {
          case '?': {
            Frame& frame = Open(Choice::Optional);
            frame.at = s;
            frame.itemEnd = itemEnd;
            ++s;
            p = itemEnd + 1;
            continue;
          }
          case '*':
          case '+': {
            // '*' may give back every repetition, '+' all but the first.
            const char* first = quantifier == '+' ? s + 1 : s;
            // Takes as many as possible first. For 'a*ab' on 'aaab' the count is 3 and the next
            // 'a' fails on 'b'; backtracking lowers repeats to 2, and 'ab' then matches from
            // offset 2.
            ptrdiff_t count = Repeats(first, p, itemEnd);
            Frame& frame = Open(Choice::Greedy);
            frame.at = first;
            frame.itemEnd = itemEnd;
            frame.repeats = count;
            s = first + count;
            p = itemEnd + 1;
            continue;
          }
          case '-': {
            // Starts with zero repetitions and goes straight on to the rest of the pattern; the
            // frame keeps the item because each retry must match one more character.
            Frame& frame = Open(Choice::Lazy);
            frame.at = s;
            frame.item = p;
            frame.itemEnd = itemEnd;
            p = itemEnd + 1;
            continue;
          }
          default:
            ++s;
            p = itemEnd;
            continue;
        }
      }
    }
    // Back to the latest choice that has another way to try.
    for (;;) {
      if (open_ == 0) return nullptr;
      Frame& frame = frames_[open_ - 1];
      // Unwinding is charged too, since a pattern can spend much of its time here.
      Spend(1);
      switch (frame.choice) {
        case Choice::Opened:
          --level_;
          --open_;
          continue;
        case Choice::Closed:
          captures_[frame.capture].length = kUnfinished;
          --open_;
          continue;
        case Choice::Optional:
          // Without the item.
          s = frame.at;
          p = frame.itemEnd + 1;
          --open_;
          break;
        case Choice::Greedy:
          if (frame.repeats == 0) {
            --open_;
            continue;
          }
          --frame.repeats;
          s = frame.at + frame.repeats;
          p = frame.itemEnd + 1;
          break;
        case Choice::Lazy:
          // One more repetition.
          if (frame.at == subjectEnd_ ||
              !ItemMatches(static_cast<unsigned char>(*frame.at), frame.item, frame.itemEnd)) {
            --open_;
            continue;
          }
          s = ++frame.at;
          p = frame.itemEnd + 1;
          break;
      }
      // Leaves the unwinding loop; the outer loop resumes with the s and p just restored.
      break;
    }
  }
}

// Finds the text of capture i, counted from 0. A pattern without captures offers the whole match
// as capture 0, so '%1' works in a replacement for '%w+'; a higher index is an error.
const char* LuaPatternMatcher::ResolveCapture(int i, const char* start, const char* end, ptrdiff_t* length) {
  if (i >= level_) {
    if (i != 0) luaL_error(L_, "invalid capture index %%%d", i + 1);
    *length = end - start;
    return start;
  }
  *length = captures_[i].length;
  // Reached when the pattern ended with a capture still open, as in '(a': MatchAt accepts that,
  // and the error comes when the capture is read.
  if (*length == kUnfinished) luaL_error(L_, "unfinished capture");
  return captures_[i].start;
}

int LuaPatternMatcher::PushCapture(int i, const char* start, const char* end) {
  ptrdiff_t length = 0;
  const char* text = ResolveCapture(i, start, end, &length);
  if (length == kPosition) {
    // Script positions start at 1, so a position capture at offset 2 gives 3.
    lua_pushinteger(L_, text - subject_ + 1);
  } else {
    lua_pushlstring(L_, text, static_cast<size_t>(length));
  }
  return 1;
}

int LuaPatternMatcher::PushCaptures(const char* start, const char* end) {
  // A null start asks for the explicit captures alone, possibly none; find uses this because it
  // has already pushed the match's bounds.
  int count = (level_ == 0 && start) ? 1 : level_;
  luaL_checkstack(L_, count, "too many captures");
  for (int i = 0; i < count; ++i) PushCapture(i, start, end);
  return count;
}

void LuaPatternMatcher::AddCapture(luaL_Buffer& buffer, int i, const char* start, const char* end) {
  ptrdiff_t length = 0;
  const char* text = ResolveCapture(i, start, end, &length);
  if (length == kPosition) {
    lua_pushinteger(L_, text - subject_ + 1);
    // Turns the number into text and pops it, leaving the stack level as the buffer requires
    // between its operations.
    luaL_addvalue(&buffer);
  } else {
    luaL_addlstring(&buffer, text, static_cast<size_t>(length));
  }
}

}  // namespace Engine
