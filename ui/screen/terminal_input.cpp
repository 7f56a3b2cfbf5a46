// SPDX-License-Identifier: MIT
#include "ui/screen/terminal_input.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/control_characters.h"

namespace kivoran::ui {

namespace {

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
// Button numbers carry Shift 4, Alt 8 and Ctrl 16, a motion 32, a wheel 64
// (64 up, 65 down).
constexpr int kModifierBits = 4 | 8 | 16;
constexpr int kWheelUp = 64, kWheelDown = 65;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void append(std::vector<Event>& out, const std::vector<KeyEvent>& keys) {
  for (const KeyEvent& k : keys) out.emplace_back(k);
}

// "b;x;y" of an SGR report, each a decimal number.
std::optional<std::array<int, 3>> reportNumbers(std::string_view text) {
  std::array<int, 3> numbers{};
  std::size_t field = 0;
  bool any = false;
  for (char c : text) {
    if (c == ';') {
      if (!any || ++field >= numbers.size()) return std::nullopt;
      any = false;
      continue;
    }
    if (!isDigit(c) || numbers[field] > 99999) return std::nullopt;
    numbers[field] = numbers[field] * 10 + (c - '0');
    any = true;
  }
  if (!any || field != numbers.size() - 1) return std::nullopt;
  return numbers;
}

// A press of `button` on the cell at column, row (from 1).
std::optional<Event> pressOf(int button, int column, int row) {
  if (column < 1 || row < 1) return std::nullopt;
  switch (button & ~kModifierBits) {
    case 0: return MouseEvent{row - 1, column - 1};
    case kWheelUp: return WheelEvent{row - 1, column - 1, -1};
    case kWheelDown: return WheelEvent{row - 1, column - 1, +1};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Event> eventOfMouseReport(std::string_view report) {
  if (report.size() == 4 && report[0] == 'M') {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(report[i]) - 32; };
    return pressOf(byte(1), byte(2), byte(3));
  }
  if (report.size() < 2 || report[0] != '<' || report.back() != 'M') return std::nullopt;
  const std::optional<std::array<int, 3>> numbers = reportNumbers(report.substr(1, report.size() - 2));
  if (!numbers) return std::nullopt;
  return pressOf((*numbers)[0], (*numbers)[1], (*numbers)[2]);
}

// Of two keys with the same bytes, the first listed is kept.
TerminalInput::TerminalInput(std::vector<KeySequence> sequences) : sequences_(std::move(sequences)) {
  std::erase_if(sequences_, [](const KeySequence& s) { return s.bytes.size() < 2 || s.bytes[0] != kEsc; });
  std::stable_sort(sequences_.begin(), sequences_.end(),
                   [](const KeySequence& a, const KeySequence& b) { return a.bytes < b.bytes; });
  auto duplicates =
      std::unique(sequences_.begin(), sequences_.end(),
                  [](const KeySequence& a, const KeySequence& b) { return a.bytes == b.bytes; });
  sequences_.erase(duplicates, sequences_.end());
}

// Held bytes are not settled here, however long since they came: these
// bytes may have waited to be read while the program was busy.
std::vector<Event> TerminalInput::feed(std::string_view bytes, std::int64_t nowMs) {
  if (bytes.empty()) return expire(nowMs);  // nothing was read
  std::vector<Event> out;
  append(out, decoder_.expire(nowMs));
  pasteLast_ = nowMs;  // counts only while a paste is under way
  while (!bytes.empty()) {
    if (pasting_) {
      bytes.remove_prefix(takePasted(bytes, out));
      continue;
    }
    feedByte(bytes.front(), nowMs, out);
    bytes.remove_prefix(1);
  }
  // This read's text goes out now; the paste may go on in the next read.
  if (!pasted_.empty())
    out.emplace_back(PasteEvent{std::exchange(pasted_, {}), std::exchange(pasteBegun_, true)});
  return out;
}

void TerminalInput::feedByte(char byte, std::int64_t nowMs, std::vector<Event>& out) {
  if (held_.empty() && byte != kEsc) {
    pass(byte, nowMs, out);
    return;
  }
  if (held_.empty()) heldSince_ = nowMs;
  const std::int64_t previousLast = std::exchange(heldLast_, nowMs);
  held_ += byte;
  switch (match()) {
    case Match::kPrefix: return;
    case Match::kKey: release(out); return;  // the key of the held bytes
    case Match::kReport: report(out); return;
    case Match::kPasteStart:
      held_.clear();
      // An Esc typed just before is the Esc key, before the paste.
      append(out, decoder_.flush());
      utf8_.reset();
      pasting_ = true;
      pasteBegun_ = false;
      pasteHasText_ = false;
      lineBreakPending_ = false;
      return;
    case Match::kPasteEnd: held_.clear(); return;  // the end of a paste already ended
    case Match::kNone: break;
  }
  // Not one of ours: what came before this byte is typed, at the times it
  // came, and the byte starts afresh (an Esc may begin the next sequence).
  held_.pop_back();
  heldLast_ = previousLast;
  release(out);
  feedByte(byte, nowMs, out);
}

// The first sequence whose bytes are not below the held ones.
std::vector<KeySequence>::const_iterator TerminalInput::firstFromHeld() const {
  return std::lower_bound(sequences_.begin(), sequences_.end(), held_,
                          [](const KeySequence& s, const std::string& bytes) { return s.bytes < bytes; });
}

const KeySequence* TerminalInput::exactSequence() const {
  auto found = firstFromHeld();
  return found != sequences_.end() && found->bytes == held_ ? &*found : nullptr;
}

TerminalInput::Match TerminalInput::match() const {
  if (held_ == kPasteStart) return Match::kPasteStart;
  if (held_ == kPasteEnd) return Match::kPasteEnd;
  const bool beginsMarker = kPasteStart.starts_with(held_) || kPasteEnd.starts_with(held_);
  auto found = firstFromHeld();
  if (found != sequences_.end() && found->bytes == held_) {
    // A sequence that begins a longer one waits for what follows.
    const bool longer = std::next(found) != sequences_.end() && std::next(found)->bytes.starts_with(held_);
    return longer || beginsMarker ? Match::kPrefix : Match::kKey;
  }
  if (beginsMarker || (found != sequences_.end() && found->bytes.starts_with(held_))) return Match::kPrefix;
  if (held_.size() == 1) return Match::kPrefix;  // the Esc alone
  // Mouse reports: Esc [ M and three bytes, or Esc [ < numbers and M or m.
  const std::string_view after = std::string_view(held_).substr(1);
  if (after == "[") return Match::kPrefix;
  if (after.starts_with("[M")) return after.size() < 5 ? Match::kPrefix : Match::kReport;
  if (after.starts_with("[<") && held_.size() <= kLongestReport) {
    const char last = after.back();
    if (last == 'M' || last == 'm') return Match::kReport;
    return isDigit(last) || last == ';' || after.size() == 2 ? Match::kPrefix : Match::kNone;
  }
  return Match::kNone;
}

void TerminalInput::report(std::vector<Event>& out) {
  const std::string report = std::exchange(held_, {}).substr(2);
  // A waiting Esc is the Esc key before the click.
  append(out, decoder_.flush());
  if (std::optional<Event> press = eventOfMouseReport(report)) out.push_back(*press);
}

void TerminalInput::release(std::vector<Event>& out) {
  if (held_.empty()) return;
  if (const KeySequence* sequence = exactSequence()) {
    held_.clear();
    append(out, decoder_.feed(RawInput::decodedKey(sequence->key), heldLast_));
    return;
  }
  // The decoder times its Esc from when the Esc came.
  const std::string bytes = std::exchange(held_, {});
  pass(bytes[0], heldSince_, out);
  for (std::size_t i = 1; i < bytes.size(); ++i) pass(bytes[i], heldLast_, out);
}

void TerminalInput::pass(char byte, std::int64_t nowMs, std::vector<Event>& out) {
  for (char32_t ch : utf8_.feed(static_cast<unsigned char>(byte)))
    append(out, decoder_.feed(RawInput::character(ch), nowMs));
}

// The end marker is looked for from each Esc: what follows an Esc that does
// not begin it is text, the Esc itself is not.
std::size_t TerminalInput::takePasted(std::string_view bytes, std::vector<Event>& out) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (!pasteMarker_.empty()) {
      if (bytes[at] == kPasteEnd[pasteMarker_.size()]) {
        pasteMarker_ += bytes[at++];
        if (pasteMarker_.size() < kPasteEnd.size()) continue;
        endPaste(out);
        return at;
      }
      addPasted(std::string_view(pasteMarker_).substr(1));
      pasteMarker_.clear();
      continue;  // the byte that broke it is looked at afresh
    }
    const std::size_t esc = std::min(bytes.find(kEsc, at), bytes.size());
    addPasted(bytes.substr(at, esc - at));
    if (esc == bytes.size()) break;
    utf8_.reset();  // an Esc ends a character cut short before it
    pasteMarker_ = kEsc;
    at = esc + 1;
  }
  return bytes.size();
}

void TerminalInput::addPasted(std::string_view bytes) {
  const std::size_t from = pasted_.size();
  utf8_.feed(bytes, pasted_);
  // A line break, or a run of them, between two pieces of text is one
  // space, so that pasted lines do not run into each other; one before the
  // first text or after the last is nothing. Tab and the other control
  // characters are no text.
  auto kept = pasted_.begin() + static_cast<std::ptrdiff_t>(from);
  std::u32string spaced;
  for (auto at = kept; at != pasted_.end(); ++at) {
    const char32_t ch = *at;
    if (ch == kCr || ch == kLf) {
      lineBreakPending_ = pasteHasText_;
      continue;
    }
    if (!isTextCharacter(ch)) continue;
    if (lineBreakPending_) spaced += U' ';
    spaced += ch;
    lineBreakPending_ = false;
    pasteHasText_ = true;
  }
  pasted_.replace(kept, pasted_.end(), spaced);
}

// What is held of the paste goes out as its last part; a piece of an end
// marker at its end is dropped.
void TerminalInput::endPaste(std::vector<Event>& out) {
  if (!pasted_.empty()) out.emplace_back(PasteEvent{std::exchange(pasted_, {}), pasteBegun_});
  pasteMarker_.clear();
  utf8_.reset();
  pasting_ = false;
  pasteBegun_ = false;
}

std::vector<Event> TerminalInput::expire(std::int64_t nowMs) {
  std::vector<Event> out;
  if (pasting_ && nowMs - pasteLast_ >= kPasteIdleMs) endPaste(out);
  if (!held_.empty() && nowMs - heldLast_ >= kSequenceDelayMs) release(out);
  append(out, decoder_.expire(nowMs));
  return out;
}

std::vector<Event> TerminalInput::flush() {
  std::vector<Event> out;
  release(out);
  append(out, decoder_.flush());
  return out;
}

// An Esc the decoder holds may be due before the bytes held here. While a
// paste is under way nothing else is held.
std::optional<std::int64_t> TerminalInput::deadline() const {
  if (pasting_) return pasteLast_ + kPasteIdleMs;
  const std::optional<std::int64_t> decoderDue = decoder_.deadline();
  if (held_.empty()) return decoderDue;
  const std::int64_t heldDue = heldLast_ + kSequenceDelayMs;
  return decoderDue ? std::min(*decoderDue, heldDue) : heldDue;
}

}  // namespace kivoran::ui
