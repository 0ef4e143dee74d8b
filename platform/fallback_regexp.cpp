/*
 * Matches regular expressions over UTF-16 text with a backtracking engine of its own. A Parser
 * turns the pattern into a tree of Nodes and a list of CharSets, Program::emit flattens the tree
 * into instructions, and Run executes them with an explicit stack that holds both resume points
 * and undo records for slot writes. compile caches the program for the current pattern and flags,
 * and execute and replace drive for_each_match over it. Every step of one call draws on a single
 * budget, so a runaway pattern ends as a failure (nullptr or nullopt) instead of running on.
 * Back-references and lookbehind make a pattern invalid.
 */
#include "platform/fallback_regexp.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/regexp_replacement.h"

namespace ck::platform {
namespace {

// The run's budget: a fixed part for the pattern's own backtracking, and a
// part per subject unit for scanning. Ordinary patterns stay far below it;
// nested unlimited repeats reach it in milliseconds.
constexpr std::uint64_t kBaseSteps = 1'000'000;
// Example: a 2,000-unit subject may take 1,000,000 + 2,000 × 1,000 = 3,000,000 steps.
constexpr std::uint64_t kStepsPerUnit = 1'000;
// A counted repeat copies its body; a pattern may not grow beyond this.
constexpr std::size_t kMaxInstructions = 100'000;
// Counts above this, as in a{100001}, make the pattern invalid.
constexpr int kMaxCount = 100'000;
// Groups nest at most this deep (the parser and the compiler recurse on them).
constexpr int kMaxNesting = 200;

// Case mapping for capitals in ASCII, Latin-1, Greek and Cyrillic only, skipping code points with
// no partner there (U+00D7, U+03A2); U+0400..U+040F sit 0x50 below their lowercase forms, so
// U+0401 becomes U+0451. Every other unit comes back unchanged.
char16_t lower(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F))
    return static_cast<char16_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  return c;
}

// The inverse of lower over the same blocks; U+00FF and the final sigma U+03C2 fall outside them
// and stay as they are.
char16_t upper(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
      (c >= 0x430 && c <= 0x44F))
    return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

// ASCII letters, digits and underscore only, so \w, \b and \B treat every non-ASCII letter as a
// non-word character.
bool is_word(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
// The units \s matches, including the no-break spaces, the line and paragraph separators and
// U+FEFF.
bool is_space(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

enum class Named { word, not_word, digit, not_digit, space, not_space };

bool in_named(Named n, char16_t c) {
  switch (n) {
    case Named::word: return is_word(c);
    case Named::not_word: return !is_word(c);
    case Named::digit: return is_digit(c);
    case Named::not_digit: return !is_digit(c);
    case Named::space: return is_space(c);
    case Named::not_space: return !is_space(c);
  }
  return false;
}

// A bracket class or a single named escape: ranges are inclusive, a lone character is stored as
// (c, c), and named classes are tested after the ranges.
struct CharSet {
  std::vector<std::pair<char16_t, char16_t>> ranges;
  std::vector<Named> named;
  bool negated = false;

  bool has(char16_t c) const {
    for (auto [from, to] : ranges)
      if (c >= from && c <= to) return true;
    for (Named n : named)
      if (in_named(n, c)) return true;
    return false;
  }
  // With case folding a unit matches when it, its lower form or its upper form is in the set, and
  // negation flips the result afterwards: [a-z] with folding accepts Q through q, and [^a] with
  // folding rejects A.
  bool matches(char16_t c, bool fold) const {
    const bool in = has(c) || (fold && (has(lower(c)) || has(upper(c))));
    return in != negated;
  }
};

// One node of the parse tree; only the fields its kind uses are set, and group, repeat and
// lookahead keep their body in kids[0].
struct Node {
  enum Kind {
    empty,
    literal,
    any,
    set,
    line_start,
    line_end,
    boundary,
    not_boundary,
    group,
    concat,
    alternation,
    repeat,
    lookahead
  };
  Kind kind = empty;
  char16_t ch = 0;
  int index = -1;        // the set's number; the group's number (-1: not capturing)
  int min = 0, max = 0;  // a repeat's counts; max -1: unlimited
  bool greedy = true;
  bool negated = false;  // a lookahead's (?!
  std::vector<Node> kids;
};

// Recursive-descent parser; it appends each class to the shared set list in the order it reads
// them and numbers capturing groups by their opening parenthesis, so in ((a)b) the outer group is
// 1 and the inner 2.
class Parser {
 public:
  Parser(std::u16string_view pattern, std::vector<CharSet>* sets) : p_(pattern), sets_(sets) {}

  // False when the pattern is invalid.
  bool parse(Node* root) {
    if (!alternation(root)) return false;
    return at_ == p_.size();  // a ")" without its "("
  }
  int groups() const { return groups_; }

 private:
  bool more() const { return at_ < p_.size(); }
  // Precondition: more().
  char16_t peek() const { return p_[at_]; }

  // A single branch is returned as it is, with no alternation node around it.
  bool alternation(Node* out) {
    Node first;
    if (!sequence(&first)) return false;
    if (!more() || peek() != u'|') {
      *out = std::move(first);
      return true;
    }
    out->kind = Node::alternation;
    out->kids.push_back(std::move(first));
    while (more() && peek() == u'|') {
      ++at_;
      Node next;
      if (!sequence(&next)) return false;
      out->kids.push_back(std::move(next));
    }
    return true;
  }

  // Stops at | or ) without consuming it, leaving it to alternation or group; an empty sequence is
  // a concat with no kids and matches the empty string.
  bool sequence(Node* out) {
    out->kind = Node::concat;
    while (more() && peek() != u'|' && peek() != u')') {
      Node atom_node;
      bool quantifiable = true;
      if (!atom(&atom_node, &quantifiable)) return false;
      int min = 0, max = 0;
      if (quantifier(&min, &max)) {
        // Anchors, boundaries and lookaheads take no quantifier, so ^* or (?=a)+ is invalid.
        if (!quantifiable) return false;
        bool greedy = true;
        if (more() && peek() == u'?') {
          greedy = false;
          ++at_;
        }
        // "a**" and the like: a quantifier with nothing to repeat.
        int ignored_min = 0, ignored_max = 0;
        const std::size_t before = at_;
        if (quantifier(&ignored_min, &ignored_max)) return false;
        at_ = before;
        Node repeat;
        repeat.kind = Node::repeat;
        repeat.min = min;
        repeat.max = max;
        repeat.greedy = greedy;
        repeat.kids.push_back(std::move(atom_node));
        atom_node = std::move(repeat);
      } else if (at_ == SIZE_MAX) {
        return false;
      }
      out->kids.push_back(std::move(atom_node));
    }
    return true;
  }

  // Reads a quantifier at the current place. A "{" that does not start a
  // well-formed count is a literal character, as in the system's language;
  // counts in the wrong order make the pattern invalid (at_ = SIZE_MAX).
  bool quantifier(int* min, int* max) {
    if (!more()) return false;
    switch (peek()) {
      case u'*': *min = 0, *max = -1, ++at_; return true;
      case u'+': *min = 1, *max = -1, ++at_; return true;
      case u'?': *min = 0, *max = 1, ++at_; return true;
      case u'{': break;
      default: return false;
    }
    // Example: {2,} gives min 2 and max -1, {3} gives 3 and 3, and {,3} is no count, so its { is
    // read as a literal.
    std::size_t i = at_ + 1;
    auto number = [&](int* value) {
      const std::size_t from = i;
      long long n = 0;
      while (i < p_.size() && is_digit(p_[i])) {
        // Saturating at kMaxCount + 1 keeps a long digit run from overflowing while still failing
        // the range check below.
        n = std::min<long long>(n * 10 + (p_[i] - u'0'), kMaxCount + 1);
        ++i;
      }
      *value = static_cast<int>(n);
      return i > from;
    };
    int low = 0, high = 0;
    if (!number(&low)) return false;
    if (i < p_.size() && p_[i] == u'}') {
      high = low;
    } else if (i < p_.size() && p_[i] == u',') {
      ++i;
      if (!number(&high)) high = -1;
      if (i >= p_.size() || p_[i] != u'}') return false;
    } else {
      return false;
    }
    // at_ moves past the }, and is replaced by SIZE_MAX if the counts are rejected.
    at_ = i + 1;
    if ((high != -1 && high < low) || low > kMaxCount || high > kMaxCount) {
      at_ = SIZE_MAX;
      return false;
    }
    *min = low;
    *max = high;
    return true;
  }

  // Precondition: more(), which the sequence loop ensures; a quantifier character here has no atom
  // before it.
  bool atom(Node* out, bool* quantifiable) {
    const char16_t c = p_[at_++];
    switch (c) {
      case u'*':
      case u'+':
      case u'?': return false;  // nothing to repeat
      // A { that forms a valid count here has nothing to repeat and is invalid; otherwise
      // quantifier left at_ on the {, and stepping past it reads it as a literal, so a{,3} matches
      // the text a{,3}.
      case u'{': {
        --at_;
        int min = 0, max = 0;
        if (quantifier(&min, &max) || at_ == SIZE_MAX) return false;
        ++at_;
        out->kind = Node::literal;
        out->ch = c;
        return true;
      }
      case u'.': out->kind = Node::any; return true;
      case u'^':
        out->kind = Node::line_start;
        *quantifiable = false;
        return true;
      case u'$':
        out->kind = Node::line_end;
        *quantifiable = false;
        return true;
      case u'[': return char_class(out);
      case u'(': return group(out, quantifiable);
      case u'\\': return escape(out, quantifiable);
      default:
        out->kind = Node::literal;
        out->ch = c;
        return true;
    }
  }

  // A capturing group takes its number before its body is parsed; (?: is non-capturing, (?= and
  // (?! are lookaheads, and any other (? form, lookbehind included, is invalid. The nesting count
  // bounds the recursion of both parser and compiler.
  bool group(Node* out, bool* quantifiable) {
    if (++nesting_ > kMaxNesting) return false;
    int number = -1;
    bool look = false;
    if (at_ + 1 < p_.size() && p_[at_] == u'?') {
      const char16_t kind = p_[at_ + 1];
      if (kind == u'=' || kind == u'!') {
        look = true;
        out->negated = kind == u'!';
      } else if (kind != u':') {
        return false;
      }
      at_ += 2;
    } else {
      number = ++groups_;
    }
    Node inner;
    if (!alternation(&inner)) return false;
    if (!more() || peek() != u')') return false;
    ++at_;
    --nesting_;
    out->kind = look ? Node::lookahead : Node::group;
    out->index = number;
    out->kids.push_back(std::move(inner));
    // A lookahead is zero-width, so a quantifier after it is refused.
    if (look) *quantifiable = false;
    return true;
  }

  // Reads \xhh or \uhhhh after the letter; false (nothing read) when the
  // digits are not there, and the letter then stands for itself.
  bool hex(int digits, char16_t* value) {
    // Example: \x41 reads 41 and gives A; \x4g reads nothing, so the escape is the letter x and 4
    // and g follow as literals.
    if (at_ + static_cast<std::size_t>(digits) > p_.size()) return false;
    unsigned v = 0;
    for (int k = 0; k < digits; ++k) {
      const char16_t d = p_[at_ + static_cast<std::size_t>(k)];
      unsigned n = 0;
      if (d >= u'0' && d <= u'9')
        n = d - u'0';
      else if (d >= u'a' && d <= u'f')
        n = d - u'a' + 10;
      else if (d >= u'A' && d <= u'F')
        n = d - u'A' + 10;
      else
        return false;
      v = v * 16 + n;
    }
    at_ += static_cast<std::size_t>(digits);
    *value = static_cast<char16_t>(v);
    return true;
  }

  // One escaped character, after the "\": a named class (into `named`), or
  // a character (into `ch`). `in_class`: "\b" is a backspace there.
  enum class Escaped { character, named, boundary, not_boundary, invalid };
  // Any character not listed stands for itself, so \. is a dot and \q is q; \0 is the NUL unit.
  // Inside a class \B is the letter B and \1 to \9 are digits.
  Escaped escaped(char16_t* ch, Named* named, bool in_class) {
    if (!more()) return Escaped::invalid;
    const char16_t c = p_[at_++];
    switch (c) {
      case u'd': *named = Named::digit; return Escaped::named;
      case u'D': *named = Named::not_digit; return Escaped::named;
      case u'w': *named = Named::word; return Escaped::named;
      case u'W': *named = Named::not_word; return Escaped::named;
      case u's': *named = Named::space; return Escaped::named;
      case u'S': *named = Named::not_space; return Escaped::named;
      case u'b':
        if (in_class) {
          *ch = u'\b';
          return Escaped::character;
        }
        return Escaped::boundary;
      case u'B':
        if (in_class) break;
        return Escaped::not_boundary;
      case u't': *ch = u'\t'; return Escaped::character;
      case u'n': *ch = u'\n'; return Escaped::character;
      case u'r': *ch = u'\r'; return Escaped::character;
      case u'f': *ch = u'\f'; return Escaped::character;
      case u'v': *ch = u'\v'; return Escaped::character;
      case u'0': *ch = 0; return Escaped::character;
      case u'x':
        if (!hex(2, ch)) *ch = c;
        return Escaped::character;
      case u'u':
        if (!hex(4, ch)) *ch = c;
        return Escaped::character;
      default:
        // Back-references are beyond this engine.
        if (c >= u'1' && c <= u'9' && !in_class) return Escaped::invalid;
        break;
    }
    *ch = c;
    return Escaped::character;
  }

  // A named escape outside a class becomes a set of its own holding that one named class.
  bool escape(Node* out, bool* quantifiable) {
    char16_t ch = 0;
    Named named = Named::word;
    switch (escaped(&ch, &named, false)) {
      case Escaped::character:
        out->kind = Node::literal;
        out->ch = ch;
        return true;
      case Escaped::named:
        out->kind = Node::set;
        out->index = static_cast<int>(sets_->size());
        sets_->push_back(CharSet{{}, {named}, false});
        return true;
      case Escaped::boundary:
      case Escaped::not_boundary:
        // The letter just consumed tells \b from \B.
        out->kind = p_[at_ - 1] == u'b' ? Node::boundary : Node::not_boundary;
        *quantifiable = false;
        return true;
      case Escaped::invalid: return false;
    }
    return false;
  }

  // An empty class [] closes at once and matches nothing, [^] any unit. A range whose end is a
  // named class keeps its start and a literal hyphen, so [a-\d] holds a, - and the digits; a
  // reversed range such as [z-a] is invalid.
  bool char_class(Node* out) {
    CharSet set;
    if (more() && peek() == u'^') {
      set.negated = true;
      ++at_;
    }
    // One member: a character (true, into `ch`) or a named class (false).
    auto member = [&](char16_t* ch, bool* is_char) {
      const char16_t c = p_[at_++];
      if (c != u'\\') {
        *ch = c;
        *is_char = true;
        return true;
      }
      Named named = Named::word;
      const Escaped kind = escaped(ch, &named, true);
      if (kind == Escaped::invalid) return false;
      *is_char = kind == Escaped::character;
      if (!*is_char) set.named.push_back(named);
      return true;
    };
    for (;;) {
      if (!more()) return false;  // no closing "]"
      if (peek() == u']') {
        ++at_;
        break;
      }
      char16_t from = 0;
      bool from_is_char = false;
      if (!member(&from, &from_is_char)) return false;
      // A named class cannot start a range; a - after it is read as a character on the next turn,
      // so [\d-x] holds the digits, - and x.
      if (!from_is_char) continue;
      // "a-z"; a "-" first, last or after a named class is itself.
      if (at_ + 1 < p_.size() && p_[at_] == u'-' && p_[at_ + 1] != u']') {
        ++at_;
        char16_t to = 0;
        bool to_is_char = false;
        if (!member(&to, &to_is_char)) return false;
        if (!to_is_char) {
          set.ranges.emplace_back(from, from);
          set.ranges.emplace_back(u'-', u'-');
          continue;
        }
        if (to < from) return false;
        set.ranges.emplace_back(from, to);
      } else {
        set.ranges.emplace_back(from, from);
      }
    }
    out->kind = Node::set;
    out->index = static_cast<int>(sets_->size());
    sets_->push_back(std::move(set));
    return true;
  }

  std::u16string_view p_;
  std::vector<CharSet>* sets_;
  // Index of the next unread unit; SIZE_MAX marks rejected counts so the callers fail instead of
  // reading on.
  std::size_t at_ = 0;
  int groups_ = 0;
  // Open groups and lookaheads, checked against kMaxNesting at each (.
  int nesting_ = 0;
};

// Instructions of the backtracking machine: split tries x and keeps y to resume from on failure;
// save and mark record the position in a slot; progress fails unless the position moved since its
// mark; look runs its body as a separate match and continues after look_end.
enum class Op : std::uint8_t {
  literal,
  any,
  set,
  split,
  jump,
  save,
  line_start,
  line_end,
  boundary,
  not_boundary,
  mark,
  progress,
  look,
  look_end,
  match
};

struct Instruction {
  Op op;
  char16_t ch = 0;
  int x = 0;  // a target, slot or set number
  int y = 0;  // split: the second target; look: 1 when negated
};

}  // namespace

// The compiled form of one pattern with its flags; compile puts save 0 first and save 1 and match
// last around the emitted code.
struct FallbackRegExp::Program {
  std::vector<Instruction> code;
  std::vector<CharSet> sets;
  int groups = 0;
  int slots = 0;  // two per group (0: the match), then one per unlimited repeat
  bool ignore_case = false;
  bool multiline = false;

  // Appends the instructions for one node. The size check runs before each node, so a pattern
  // whose counted repeats multiply, such as (a{1000}){1000}, stops once the code passes
  // kMaxInstructions.
  bool emit(const Node& node) {
    if (code.size() > kMaxInstructions) return false;
    switch (node.kind) {
      case Node::empty: return true;
      case Node::literal: code.push_back({Op::literal, node.ch}); return true;
      case Node::any: code.push_back({Op::any}); return true;
      case Node::set: code.push_back({Op::set, 0, node.index}); return true;
      case Node::line_start: code.push_back({Op::line_start}); return true;
      case Node::line_end: code.push_back({Op::line_end}); return true;
      case Node::boundary: code.push_back({Op::boundary}); return true;
      case Node::not_boundary: code.push_back({Op::not_boundary}); return true;
      case Node::concat:
        for (const Node& kid : node.kids)
          if (!emit(kid)) return false;
        return true;
      case Node::group:
        // A non-capturing group compiles to its body alone.
        if (node.index < 0) return emit(node.kids[0]);
        // Group n records its start in slot 2n and its end in slot 2n + 1.
        code.push_back({Op::save, 0, 2 * node.index});
        if (!emit(node.kids[0])) return false;
        code.push_back({Op::save, 0, 2 * node.index + 1});
        return true;
      // Branches are tried left to right. For a|b the code is 0 split(1, 3), 1 a, 2 jump 4, 3 b,
      // with 4 following; the last branch needs no split, and every jump is patched to the end
      // once it is known.
      case Node::alternation: {
        std::vector<std::size_t> jumps;
        for (std::size_t k = 0; k < node.kids.size(); ++k) {
          std::size_t split = 0;
          const bool last = k + 1 == node.kids.size();
          if (!last) {
            split = code.size();
            code.push_back({Op::split, 0, static_cast<int>(split + 1)});
          }
          if (!emit(node.kids[k])) return false;
          if (!last) {
            jumps.push_back(code.size());
            code.push_back({Op::jump});
            code[split].y = static_cast<int>(code.size());
          }
        }
        for (std::size_t j : jumps) code[j].x = static_cast<int>(code.size());
        return true;
      }
      case Node::lookahead: {
        const std::size_t look = code.size();
        // x is patched below to the look_end, past which the match continues.
        code.push_back({Op::look, 0, 0, node.negated ? 1 : 0});
        if (!emit(node.kids[0])) return false;
        code[look].x = static_cast<int>(code.size());
        code.push_back({Op::look_end});
        return true;
      }
      case Node::repeat: return emit_repeat(node);
    }
    return false;
  }

  // A split whose preferred branch follows it (greedy) or jumps to `away`.
  void split_to(std::size_t at, int away, bool greedy) {
    const int next = static_cast<int>(at + 1);
    code[at].x = greedy ? next : away;
    code[at].y = greedy ? away : next;
  }

  // Emits the required copies first, then a loop or the optional copies. a{2,4} becomes a a split
  // a split a, both splits pointing past the end, so once one optional copy is skipped the later
  // ones are too; each copy of a capturing group writes the same slots, so the last copy's span is
  // kept.
  bool emit_repeat(const Node& node) {
    const Node& body = node.kids[0];
    for (int k = 0; k < node.min; ++k)
      if (!emit(body)) return false;
    if (node.max == -1) {
      // An iteration that matched nothing does not go round again, so a
      // body that can match empty cannot loop for ever.
      const int slot = slots++;
      // Loop layout: top split, mark, body, progress, jump top; the split's other target is the
      // instruction after the jump.
      const std::size_t top = code.size();
      code.push_back({Op::split});
      code.push_back({Op::mark, 0, slot});
      if (!emit(body)) return false;
      code.push_back({Op::progress, 0, slot});
      code.push_back({Op::jump, 0, static_cast<int>(top)});
      split_to(top, static_cast<int>(code.size()), node.greedy);
      return true;
    }
    std::vector<std::size_t> splits;
    // When max equals min no optional copy is emitted, so a{0} matches the empty string.
    for (int k = node.min; k < node.max; ++k) {
      splits.push_back(code.size());
      code.push_back({Op::split});
      if (!emit(body)) return false;
    }
    for (std::size_t s : splits) split_to(s, static_cast<int>(code.size()), node.greedy);
    return true;
  }
};

namespace {

// One run of a program over a subject, with its step budget.
class Run {
 public:
  // One Run is made per call of for_each_match, so this budget covers every search of that call,
  // lookahead bodies included.
  Run(const FallbackRegExp::Program& program, std::u16string_view subject)
      : prog_(program), s_(subject), budget_(kBaseSteps + kStepsPerUnit * subject.size()) {}

  // spent: the step budget ran out, which callers report as a failure, not as no match.
  enum Result { found, none, spent };

  // The first match starting at `from` or later (only at `from` when
  // `anchored`); `not_empty`: an empty match at `from` does not count.
  Result search(std::size_t from, bool anchored, bool not_empty, std::vector<long>* slots) {
    // Tries each start up to and including the end of the subject, so an empty match after the
    // last unit is possible; the slots go back to -1 for each start.
    for (std::size_t start = from; start <= s_.size(); ++start) {
      slots->assign(static_cast<std::size_t>(prog_.slots), -1);
      start_ = start;
      // Only the first start is refused an empty match; a later start may still match empty.
      not_empty_ = not_empty && start == from;
      const Result r = run(0, start, slots);
      if (r != none) return r;
      if (anchored) break;
    }
    return none;
  }

 private:
  // A resume point for split (slot -1) or an undo record for a slot write; the undo records popped
  // while backtracking put the slots back as they were at the resume point.
  struct Frame {
    int pc;
    long pos;
    int slot;  // >= 0: restore this slot to `pos` instead of resuming
  };

  // In multiline mode a line starts after LF, or after CR unless an LF follows, so CR LF is one
  // break: in "a\r\nb" lines start at 0 and 3, not at 2.
  bool line_start(std::size_t pos) const {
    if (pos == 0) return true;
    // Not after a line break that ends the subject: no line starts there.
    if (!prog_.multiline || pos == s_.size()) return false;
    const char16_t before = s_[pos - 1];
    return before == u'\n' || (before == u'\r' && (pos == s_.size() || s_[pos] != u'\n'));
  }
  // Mirrors line_start: in "a\r\nb" a line ends at 1 (before CR) and at 4 (the end), not at 2
  // between CR and LF.
  bool line_end(std::size_t pos) const {
    if (pos == s_.size()) return true;
    if (!prog_.multiline) return false;
    const char16_t at = s_[pos];
    return at == u'\r' || (at == u'\n' && (pos == 0 || s_[pos - 1] != u'\r'));
  }
  bool word_at(std::size_t pos) const { return pos < s_.size() && is_word(s_[pos]); }
  // Case-insensitive comparison goes through lower only, so it covers just the blocks lower maps.
  bool same(char16_t a, char16_t b) const { return a == b || (prog_.ignore_case && lower(a) == lower(b)); }

  // Executes from pc at pos with its own backtrack stack and returns found at match or look_end;
  // nested runs count against the same steps_.
  Result run(int pc, std::size_t pos, std::vector<long>* slots) {
    std::vector<Frame> stack;
    // Every slot write pushes the old value first, so backtracking past it restores it.
    auto set_slot = [&](int slot, long value) {
      auto& s = (*slots)[static_cast<std::size_t>(slot)];
      stack.push_back({0, s, slot});
      s = value;
    };
    for (;;) {
      if (++steps_ > budget_) return spent;
      const Instruction& in = prog_.code[static_cast<std::size_t>(pc)];
      bool ok = true;
      switch (in.op) {
        case Op::literal:
          ok = pos < s_.size() && same(s_[pos], in.ch);
          if (ok) ++pos, ++pc;
          break;
        case Op::any:
          // The dot excludes only CR and LF.
          ok = pos < s_.size() && s_[pos] != u'\r' && s_[pos] != u'\n';
          if (ok) ++pos, ++pc;
          break;
        case Op::set:
          ok = pos < s_.size() && prog_.sets[static_cast<std::size_t>(in.x)].matches(s_[pos], prog_.ignore_case);
          if (ok) ++pos, ++pc;
          break;
        case Op::split:
          // The alternative y is pushed with the current position and tried only after x fails.
          stack.push_back({in.y, static_cast<long>(pos), -1});
          pc = in.x;
          break;
        case Op::jump: pc = in.x; break;
        case Op::save:
        case Op::mark:
          set_slot(in.x, static_cast<long>(pos));
          ++pc;
          break;
        case Op::progress:
          // Compares the position with the one mark saved at the start of this iteration; equal
          // means the body consumed nothing, and failing here backtracks to the loop's exit.
          ok = (*slots)[static_cast<std::size_t>(in.x)] != static_cast<long>(pos);
          ++pc;
          break;
        case Op::line_start: ok = line_start(pos), ++pc; break;
        case Op::line_end: ok = line_end(pos), ++pc; break;
        case Op::boundary:
        case Op::not_boundary:
          // A boundary lies where the unit before pos and the unit at pos differ in being word
          // characters; both ends of the subject count as non-word.
          ok = (pos > 0 && word_at(pos - 1)) != word_at(pos);
          if (in.op == Op::not_boundary) ok = !ok;
          ++pc;
          break;
        case Op::look: {
          // The body runs on a copy of the slots with its own stack, so once it has held the outer
          // match never retries other ways of matching it; a negative lookahead keeps none of its
          // captures.
          std::vector<long> inner = *slots;
          const Result r = run(pc + 1, pos, &inner);
          if (r == spent) return spent;
          // y is 1 for (?!, and then ok holds only when the body found no match.
          ok = (r == found) != (in.y == 1);
          // A lookahead that held keeps the groups it set.
          if (ok && r == found)
            for (std::size_t k = 0; k < inner.size(); ++k)
              if (inner[k] != (*slots)[k]) set_slot(static_cast<int>(k), inner[k]);
          // Continues after look_end, whose index is in x.
          pc = in.x + 1;
          break;
        }
        // Ends the nested run started at look.
        case Op::look_end: return found;
        case Op::match:
          // An empty match at the start is rejected when the search forbids it, and the run
          // backtracks for a longer one.
          ok = !(not_empty_ && pos == start_);
          if (ok) return found;
          break;
      }
      if (ok) continue;
      // Pops undo records, restoring their slots, until a resume point; an empty stack means no
      // match from this start.
      for (;;) {
        if (stack.empty()) return none;
        const Frame f = stack.back();
        stack.pop_back();
        if (f.slot >= 0) {
          (*slots)[static_cast<std::size_t>(f.slot)] = f.pos;
          continue;
        }
        pc = f.pc;
        pos = static_cast<std::size_t>(f.pos);
        break;
      }
    }
  }

  const FallbackRegExp::Program& prog_;
  std::u16string_view s_;
  std::uint64_t budget_;
  std::uint64_t steps_ = 0;
  std::size_t start_ = 0;
  bool not_empty_ = false;
};

// Calls `on_match` with the slots of every match (only the first unless
// `all`), stepping over empty matches as the platform's engines do. False
// when the run spends its budget.
template <class OnMatch>
bool for_each_match(const FallbackRegExp::Program& program, std::u16string_view subject, bool all, OnMatch on_match) {
  // One Run serves every search, so all matches of the call share one budget.
  Run run(program, subject);
  std::vector<long> slots;
  std::size_t start = 0;
  bool retry_not_empty = false;
  for (;;) {
    // After an empty match the next search is anchored at its end and must be non-empty; x* on
    // "ab" thus matches empty at 0, 1 and 2.
    const Run::Result r = run.search(start, retry_not_empty, retry_not_empty, &slots);
    if (r == Run::spent) return false;
    if (r == Run::none) {
      if (!retry_not_empty) break;
      // No non-empty match at the place of the last empty one: step over
      // one character (a CR LF pair or a surrogate pair counts as one).
      std::size_t next = start + 1;
      if (next < subject.size() && subject[start] == u'\r' && subject[next] == u'\n')
        ++next;
      else if (next < subject.size() && subject[next] >= 0xDC00 && subject[next] <= 0xDFFF &&
               subject[start] >= 0xD800 && subject[start] <= 0xDBFF)
        ++next;
      if (next > subject.size()) break;
      start = next;
      retry_not_empty = false;
      continue;
    }
    on_match(slots);
    if (!all) break;
    // The next search begins where this match ended.
    start = static_cast<std::size_t>(slots[1]);
    retry_not_empty = false;
    if (slots[0] == slots[1]) {
      // An empty match at the end of the subject is the last one.
      if (start == subject.size()) break;
      retry_not_empty = true;
    }
  }
  return true;
}

// Returns the group's text, or an empty string when the group took no part, so a missing group and
// an empty one read alike.
std::u16string slice(std::u16string_view subject, const std::vector<long>& slots, int group) {
  const long from = slots[static_cast<std::size_t>(2 * group)], to = slots[static_cast<std::size_t>(2 * group + 1)];
  if (from < 0 || to < from) return std::u16string();  // a group that took no part
  return std::u16string(subject.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

}  // namespace

FallbackRegExp::FallbackRegExp() = default;
FallbackRegExp::~FallbackRegExp() = default;

// Recompiles only when the pattern or a flag changed since the last call; an invalid pattern is
// remembered too, as a null program, and keeps returning null until one of them changes.
const FallbackRegExp::Program* FallbackRegExp::compile() {
  if (compiled_ && compiled_pattern_ == pattern && compiled_ignore_case_ == ignore_case &&
      compiled_multiline_ == multiline)
    return program_.get();
  compiled_ = true;
  compiled_pattern_ = pattern;
  compiled_ignore_case_ = ignore_case;
  compiled_multiline_ = multiline;
  program_.reset();

  auto program = std::make_unique<Program>();
  Node root;
  Parser parser(pattern, &program->sets);
  if (!parser.parse(&root)) return nullptr;
  program->groups = parser.groups();
  // Slots for group 0 (the whole match) and each capturing group; emit adds one per unlimited
  // repeat after these.
  program->slots = 2 * (program->groups + 1);
  program->ignore_case = ignore_case;
  program->multiline = multiline;
  program->code.push_back({Op::save, 0, 0});
  // The check after emit catches the instructions the last node added past the limit.
  if (!program->emit(root) || program->code.size() > kMaxInstructions) return nullptr;
  program->code.push_back({Op::save, 0, 1});
  program->code.push_back({Op::match});
  program_ = std::move(program);
  return program_.get();
}

// Null when the pattern is invalid or the budget runs out; otherwise a collection, possibly empty,
// of the first match, or of every match when global is set.
std::shared_ptr<MatchCollection> FallbackRegExp::execute(std::u16string_view subject) {
  const Program* program = compile();
  if (!program) return nullptr;
  std::vector<std::shared_ptr<Match>> found;
  const bool ok = for_each_match(*program, subject, global, [&](const std::vector<long>& slots) {
    std::vector<std::u16string> groups;
    // Submatches are numbered from 1; a group that took no part reads as an empty string.
    for (int g = 1; g <= program->groups; ++g) groups.push_back(slice(subject, slots, g));
    found.push_back(
        std::make_shared<Match>(slice(subject, slots, 0), slots[0], std::make_shared<SubMatches>(std::move(groups))));
  });
  if (!ok) return nullptr;
  return std::make_shared<MatchCollection>(std::move(found));
}

// nullopt when the pattern is invalid or the budget runs out; with no match the subject comes back
// unchanged.
std::optional<std::u16string> FallbackRegExp::replace(std::u16string_view subject, std::u16string_view replacement) {
  const Program* program = compile();
  if (!program) return std::nullopt;
  std::u16string out;
  std::size_t copied = 0;  // subject units already in `out`
  const bool ok = for_each_match(*program, subject, global, [&](const std::vector<long>& slots) {
    const auto from = static_cast<std::size_t>(slots[0]);
    // Copies the text between the previous match and this one.
    if (from > copied) out.append(subject.substr(copied, from - copied));
    append_replacement(out, replacement, program->groups, [&](int g) { return slice(subject, slots, g); });
    // copied never moves back, so no subject text is written twice.
    copied = std::max(copied, static_cast<std::size_t>(slots[1]));
  });
  if (!ok) return std::nullopt;
  // The rest of the subject after the last match.
  out.append(subject.substr(std::min(copied, subject.size())));
  return out;
}

}  // namespace ck::platform
