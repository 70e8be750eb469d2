// The field editor.
//
// One call edits one field. Its state is the text and the cursor position
// in the text (1 = first character; the cursor column is always field
// column + position - 1). The text may grow one character past the field:
// the key after that ends the field with a bell, as Enter would.
#include "shell/field_editor.h"

#include <algorithm>

#include "model/text.h"
#include "shell/screen.h"

namespace pelm {
namespace {

using platform::Key;
namespace keys = platform::keys;

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// What a command key does: its LastKey code, the result, and whether the
// text is printed at the field on the way out.
enum class Result { kEmpty, kEdited, kBlanks };
struct Command {
  int code;
  Result result;
  bool print;
};

// The command key table. Returns false for a key that is no command key;
// `accepted` tells whether the key is accepted in the present session state.
bool LookUpCommand(const Context& ctx, Key key, Command& cmd, bool& accepted) {
  if (!key.extended) return false;
  const bool edit = Contains(ctx.SessionMode, " Edit");
  const bool add = Contains(ctx.SessionMode, " Add");
  accepted = true;
  switch (key.code) {
    case keys::kF1: cmd = {1, Result::kEmpty, false}; return true;
    case keys::kF1 + 1: cmd = {2, Result::kEmpty, false}; return true;
    case keys::kF1 + 2: cmd = {3, Result::kEmpty, false}; accepted = edit || add; return true;
    case keys::kF1 + 3: cmd = {4, Result::kBlanks, true}; return true;
    case keys::kF1 + 4: cmd = {5, Result::kEmpty, false}; return true;
    case keys::kF1 + 5: cmd = {6, Result::kEmpty, false}; accepted = edit; return true;
    case keys::kF1 + 6: cmd = {7, Result::kEdited, true}; return true;
    case keys::kF1 + 7: cmd = {8, Result::kEmpty, false}; accepted = edit; return true;
    case keys::kF1 + 8: cmd = {9, Result::kEmpty, false}; accepted = edit; return true;
    case keys::kF1 + 9: cmd = {10, Result::kEmpty, false}; accepted = edit; return true;
    case keys::kShiftTab:
    case keys::kUp: cmd = {kKeyUp, Result::kEdited, false}; return true;
    case keys::kDown: cmd = {kKeyDown, Result::kEdited, false}; return true;
    case keys::kAltG: cmd = {kKeyAltG, Result::kEdited, false}; return true;
    case keys::kAltH: cmd = {kKeyAltH, Result::kEdited, false}; return true;
    case keys::kAltV: cmd = {kKeyAltV, Result::kEmpty, false}; return true;
    case keys::kAltF5: cmd = {kKeyAltF5, Result::kEmpty, false}; accepted = ctx.DocumentFlag != 0; return true;
    case keys::kAltF10:
      cmd = {kKeyAltF10, Result::kEmpty, false};
      accepted = edit && ctx.DocumentFlag == -1;
      return true;
    default: return false;
  }
}

class FieldEdit {
 public:
  FieldEdit(Context& ctx, int row, int col, int max_length, std::string_view initial,
            std::initializer_list<int> refused)
      : ctx_(ctx), row_(row), col_(col), max_(max_length), text_(RTrim(initial)), refused_(refused) {}

  std::string Run() {
    for (;;) {
      ShowCursorAt(ctx_, row_, col_ + pos_ - 1);
      Key key = ctx_.console.WaitKey();
      if (static_cast<int>(text_.size()) > max_) {
        Beep(ctx_);
        return Finish();
      }
      if (key == keys::Enter) return Finish();
      if (key == keys::Esc) {
        ctx_.LastKey = 1;
        return {};
      }
      if (key.extended) {
        Command cmd{};
        bool accepted = false;
        if (LookUpCommand(ctx_, key, cmd, accepted)) {
          if (!accepted || std::find(refused_.begin(), refused_.end(), cmd.code) != refused_.end()) {
            Beep(ctx_);
            continue;
          }
          return EndOn(cmd);
        }
        Move(key);
      } else if (key.IsText()) {
        TypeText(key.TextTyped());
      } else {
        Type(key.code);
      }
    }
  }

 private:
  int Length() const { return static_cast<int>(text_.size()); }

  void PrintText() { PrintAt(ctx_, row_, col_, text_); }
  // The field and the column after it: a text one character too long,
  // printed there by an earlier call on the same field (a refused entry
  // read again), would otherwise stay on the screen beside the text.
  void Repaint() {
    BlankAt(ctx_, row_, col_, max_ + 1);
    PrintText();
  }

  std::string Finish() {
    PrintText();
    return text_;
  }

  std::string EndOn(const Command& cmd) {
    ctx_.LastKey = cmd.code;
    std::string result;
    if (cmd.result == Result::kEdited) result = text_;
    if (cmd.result == Result::kBlanks) result = Blanks(max_);
    if (cmd.print) PrintAt(ctx_, row_, col_, result);
    return result;
  }

  // A character key: codes 33-255 are typed as they are, so accented
  // letters and the other characters of the upper half of the character set
  // are kept as typed; a blank and any other control code are typed as a
  // blank.
  void Type(int code) {
    if (code == keys::Backspace.code) return Backspace();
    const char c = (code >= 33 && code <= 255) ? static_cast<char>(code) : ' ';
    if (pos_ <= Length()) {
      text_[pos_ - 1] = c;
      ++pos_;
    } else if (c != ' ') {
      text_.push_back(c);
      pos_ = Length() + 1;
    } else {
      text_.push_back(c);
      ++pos_;
    }
    PrintText();
  }

  // A text key: the characters code page 437 has for one typed character
  // ("EUR" for "€"). They are typed together where the field has room for
  // all of them from the cursor, overwriting as single characters do;
  // otherwise, and for a key without characters, the bell, and nothing is
  // typed: a character is never typed in part, nor lost without a sound.
  void TypeText(std::string_view chars) {
    const int from = std::min(pos_, Length() + 1);
    if (chars.empty() || from - 1 + static_cast<int>(chars.size()) > max_) {
      Beep(ctx_);
      return;
    }
    pos_ = from;
    for (char c : chars) {
      if (pos_ <= Length()) {
        text_[pos_ - 1] = c;
      } else {
        text_.push_back(c);
      }
      ++pos_;
    }
    PrintText();
  }

  void Backspace() {
    if (pos_ == 1) {
      Beep(ctx_);
      return;
    }
    // Within the text, or just past its end, the character left of the
    // cursor goes; further right only the cursor moves.
    if (pos_ <= Length() + 1) text_.erase(static_cast<std::size_t>(pos_ - 2), 1);
    --pos_;
    Repaint();
  }

  void Move(Key key) {
    switch (key.code) {
      case keys::kLeft:
        if (pos_ == 1) {
          Beep(ctx_);
        } else {
          --pos_;
        }
        break;
      case keys::kRight:
        ++pos_;
        text_.push_back(' ');
        break;
      case keys::kHome:
        pos_ = 1;
        break;
      case keys::kEnd:
        text_ = RTrim(text_);
        pos_ = Length() + 1;
        break;
      case keys::kIns: {
        const std::size_t at = static_cast<std::size_t>(pos_ - 1);
        if (at >= text_.size()) {
          text_.push_back(' ');
        } else {
          text_ = text_.substr(0, at) + " " + RTrim(text_.substr(at));
        }
        PrintText();
        break;
      }
      case keys::kDel:
        if (pos_ <= Length()) {
          text_.erase(static_cast<std::size_t>(pos_ - 1), 1);
        } else if (pos_ == Length() + 1 && !text_.empty()) {
          text_.pop_back();
        }
        Repaint();
        break;
      default:
        Beep(ctx_);
        Beep(ctx_);
        break;
    }
  }

  Context& ctx_;
  const int row_, col_, max_;
  std::string text_;
  int pos_ = 1;
  std::initializer_list<int> refused_;  // the caller's list, alive for the call
};

}  // namespace

std::string EditField(Context& ctx, int row, int col, int max_length, std::string_view initial) {
  return EditField(ctx, row, col, max_length, initial, {});
}

std::string EditField(Context& ctx, int row, int col, int max_length, std::string_view initial,
                      std::initializer_list<int> refused) {
  if (ctx.LastKey != 0) return {};
  return FieldEdit(ctx, row, col, max_length, initial, refused).Run();
}

std::string KeepOrNew(std::string& previous, std::string_view entered) {
  std::string typed = RTrim(entered);
  if (!IsBlank(previous) && typed.empty()) return previous;
  previous = typed;
  return typed;
}

}  // namespace pelm
