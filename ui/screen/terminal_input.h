// SPDX-License-Identifier: MIT
#pragma once
// The bytes a terminal sends, as key, mouse and paste events. Bytes that
// begin with Esc are held while they may still be one of the terminal's key
// sequences (the table the backend reads from the terminal's description), a
// mouse report (xterm's "Esc [ < b ; x ; y M" and the older "Esc [ M" with
// three bytes) or a paste marker; a whole one becomes its key, click or
// turn of the wheel.
// Everything else goes on, as UTF-8 characters, to the key decoder, which
// gives control bytes, Alt with Esc and the xterm sequences a description
// may lack their meaning.
//
// A bracketed paste, from Esc [ 2 0 0 ~ to Esc [ 2 0 1 ~, is text and never
// keys: its bytes are taken in bulk, its control characters (line breaks,
// Tab, Esc) left out, and each read's text is one PasteEvent. The end marker
// may come split over reads; one that comes without a paste is dropped.
//
// Time: bytes a read brings continue whatever they follow, however late they
// are read (they may have waited while the program was busy); only a wait for
// input that ran out, expire(), settles held bytes and ends a paste. The
// decoder's Esc still counts from when it was read.
// Pure: time comes in as elapsed milliseconds, so it is tested with logical
// time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/screen/event.h"
#include "ui/screen/key_decoder.h"

namespace kivoran::ui {

// One key as the terminal sends it: its bytes, beginning with Esc.
struct KeySequence {
  std::string bytes;
  KeyEvent key;
};

class TerminalInput {
 public:
  // The bytes of one sequence come closer together than this; after it, what
  // was held is taken as typed.
  static constexpr std::int64_t kSequenceDelayMs = 25;
  // A held report longer than this is no mouse report.
  static constexpr std::size_t kLongestReport = 24;
  // A paste whose end marker has not come this long after its last byte is
  // taken as ended.
  static constexpr std::int64_t kPasteIdleMs = 1000;

  explicit TerminalInput(std::vector<KeySequence> sequences = {});

  // Bytes read at nowMs; returns the events they complete, oldest first.
  std::vector<Event> feed(std::string_view bytes, std::int64_t nowMs);
  // Nothing was read until nowMs: held bytes, a waiting Esc and a paste
  // whose time is over are settled.
  std::vector<Event> expire(std::int64_t nowMs);
  // Something other than input happened (a resize): everything held is
  // settled now; a paste goes on.
  std::vector<Event> flush();

  // While bytes are held, an Esc waits or a paste is under way: the time at
  // which expire() settles them.
  std::optional<std::int64_t> deadline() const;
  bool pasting() const { return pasting_; }

 private:
  enum class Match : std::uint8_t { kNone, kPrefix, kKey, kReport, kPasteStart, kPasteEnd };

  void feedByte(char byte, std::int64_t nowMs, std::vector<Event>& out);
  // Bytes of a paste, up to and with its end marker; returns how many it took.
  std::size_t takePasted(std::string_view bytes, std::vector<Event>& out);
  void addPasted(std::string_view bytes);
  void endPaste(std::vector<Event>& out);
  Match match() const;
  std::vector<KeySequence>::const_iterator firstFromHeld() const;
  const KeySequence* exactSequence() const;
  // The held bytes to the key decoder: the key of their sequence when they
  // are one, else the bytes as typed.
  void release(std::vector<Event>& out);
  void pass(char byte, std::int64_t nowMs, std::vector<Event>& out);
  void report(std::vector<Event>& out);

  std::vector<KeySequence> sequences_;  // sorted by their bytes
  Utf8Input utf8_;
  KeyDecoder decoder_;
  std::string held_;            // an Esc and what followed it
  std::int64_t heldSince_ = 0;  // when the Esc came
  std::int64_t heldLast_ = 0;   // when the last held byte came

  bool pasting_ = false;
  bool pasteBegun_ = false;        // a part of this paste went out
  bool pasteHasText_ = false;      // this paste has had a text character
  bool lineBreakPending_ = false;  // a line break after text, a space if text follows
  std::string pasteMarker_;        // what may begin the end marker, held at the end of a read
  std::u32string pasted_;          // this read's text
  std::int64_t pasteLast_ = 0;     // when the paste's last byte came
};

// The event of a mouse report (the bytes after Esc [), on the cell it names:
// a left-button press, or a notch of the wheel (buttons 64 up and 65 down);
// nothing for a release, another button or a motion. Modifiers are ignored.
std::optional<Event> eventOfMouseReport(std::string_view report);

}  // namespace kivoran::ui
