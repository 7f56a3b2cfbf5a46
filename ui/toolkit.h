#pragma once
// The forms toolkit: loads forms from their designs, runs the event loop and
// the nested loops of modal forms, dispatches keys and clicks to the
// program's handlers, and draws everything into the cell screen that the
// terminal shows.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/cell_screen.h"
#include "ui/design.h"
#include "ui/event.h"
#include "ui/form.h"
#include "ui/terminal.h"

namespace kivoran::ui {

enum class EventKind { Load, Click, KeyDown, KeyPress };

// Arguments of a handler, passed by reference: a KeyPress handler may change
// charCode (0 swallows the key), a KeyDown handler keyCode.
struct EventArgs {
  int index = -1;    // element of a control array
  int keyCode = 0;   // KeyDown: 35 End, 36 Home, 38 Up, 40 Down, ...
  int shift = 0;     // KeyDown: 1 Shift, 2 Ctrl, 4 Alt
  int charCode = 0;  // KeyPress: 13 Enter, 27 Esc, printable characters
};

using Handler = std::function<void(EventArgs&)>;

// One handler of a form module: the control (or menu entry) it belongs to,
// empty for the form itself, and the event it answers.
struct Binding {
  std::string control;
  EventKind event;
  Handler handler;
};

// Message box styles and the values of its buttons.
inline constexpr int kOkOnly = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

// Appearance settings the program changes.
inline constexpr int kDesktopFillCharacter = 7;
inline constexpr int kActiveFrameBackground = 16;

// Thrown by endProgram and caught by run(): unwinds every loop and handler.
struct ProgramEnd {
  int status = 0;
};

class Toolkit {
 public:
  explicit Toolkit(Terminal& terminal);
  ~Toolkit();
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  // Declaring the forms of the program with their handlers. The first form
  // run() starts is the main form.
  void declare(const FormDesign& design, std::vector<Binding> handlers = {});
  // Runs the program: loads the start form, shows it if its design says so,
  // and dispatches events while a form is visible. Returns the exit status:
  // that of endProgram, 0 when no form is visible any more, 1 after a failure
  // that no handler caught (its text is then failureText()).
  int run(std::string_view startForm);
  const std::string& failureText() const { return failureText_; }

  // Form operations. Any of them but unload loads a form that is not loaded.
  void load(std::string_view form);
  void show(std::string_view form);
  void showModal(std::string_view form);
  void hide(std::string_view form);
  void unload(std::string_view form);
  void setFocus(std::string_view form, std::string_view control = {}, int index = -1);
  void clear(std::string_view form);
  bool isLoaded(std::string_view form) const;
  bool isVisible(std::string_view form) const;
  std::string activeForm() const;
  std::string focusedControl() const;  // name of the active form's focused control

  // Properties by form and control name (ignoring case). An empty control
  // names the form itself. A menu entry is found by its name like a control.
  std::string caption(std::string_view form, std::string_view control, int index = -1);
  void setCaption(std::string_view form, std::string_view control, std::string_view value, int index = -1);
  std::string text(std::string_view form, std::string_view control, int index = -1);
  void setText(std::string_view form, std::string_view control, std::string_view value, int index = -1);
  bool value(std::string_view form, std::string_view control, int index = -1);
  void setValue(std::string_view form, std::string_view control, bool value, int index = -1);
  bool checked(std::string_view form, std::string_view menuEntry);
  void setChecked(std::string_view form, std::string_view menuEntry, bool value);
  bool visible(std::string_view form, std::string_view control, int index = -1);
  void setVisible(std::string_view form, std::string_view control, bool value, int index = -1);
  bool enabled(std::string_view form, std::string_view control, int index = -1);
  void setEnabled(std::string_view form, std::string_view control, bool value, int index = -1);

  // Modal dialogs and services.
  int messageBox(std::string_view message, int style, std::optional<std::string_view> title = std::nullopt);
  std::string inputDialog(std::string_view prompt, std::string_view title,
                          std::string_view defaultText = {});
  void tone(int hertz, double ticks);
  void setAppearance(int item, int value);
  int appearance(int item) const;
  // Clears the whole screen in the given colours (what the program leaves
  // on the screen at its end).
  void clearScreen(int background, int foreground);
  [[noreturn]] void endProgram(int status = 0);
  // What SIGTERM and SIGHUP do; ends the program with status 0 by default.
  void setTerminateHandler(std::function<void()> handler) { onTerminate_ = std::move(handler); }

  // The screen as last drawn (tests read it through the headless terminal).
  const CellScreen& screen() const { return screen_; }

 private:
  struct Declared;
  struct MenuState;
  friend class Painter;
  friend class ScopedDialog;

  void undeclare(std::string_view form);

  Declared& declared(std::string_view form);
  const Declared* findDeclared(std::string_view form) const;
  Form& loaded(std::string_view form);  // loads on reference
  Form* liveForm(std::string_view form) const;
  Control& control(std::string_view form, std::string_view name, int index);
  void raise(Form& form, std::string_view control, EventKind event, EventArgs& args);
  void raiseClick(Form& form, int control);
  void raiseMenuClick(Form& form, int entry);
  void focusControl(Form& form, int control);
  void activate(Form* form);
  void activateTopmost();
  void placeForm(Form& form) const;

  // The loops.
  void runLoop(const std::function<bool()>& keepGoing);
  void handle(const Event& event);
  void handleKey(const KeyEvent& key);
  void handleMouse(const MouseEvent& mouse);
  bool menuBarKey(const KeyEvent& key);
  bool windowKey(Form& form, const KeyEvent& key);
  bool accessKey(Form& form, char32_t letter);
  bool formConsumes(Form& form, const KeyEvent& key);
  void controlKey(Form& form, const KeyEvent& key);
  void moveOption(Form& form, int direction);

  // Menus.
  Form& menuOwner();
  int runMenu(Form& owner, int title, bool dropped);  // the chosen entry or -1
  void chooseFromMenu(Form& owner, int title, bool dropped);  // runMenu, then Click on the choice
  void runControlMenu(Form& form);
  void runMoveOrSize(Form& form, bool sizing);
  void runWindowCommand(Form& form, int command);
  bool windowCommandAllowed(const Form& form, int command) const;
  int menuTitleAt(int column);  // the bar title drawn at this column of row 0, or -1

  Form* inputForm();  // the form that takes input now
  Form* formAt(int row, int column);
  Rect screenRect(const Form& form) const;
  Rect clientScreenRect(const Form& form) const;
  Rect availableArea() const;  // where dialogs are placed, in screen rows
  bool anyVisible() const;
  void draw();
  void present();
  void beep() { terminal_.tone(0, 0); }
  bool alive(const Form* form) const;

  Terminal& terminal_;
  CellScreen screen_;
  CellScreen desktop_;  // the captured desktop for fill character 0
  std::vector<std::unique_ptr<Declared>> forms_;
  std::vector<Form*> zOrder_;  // loaded forms, back to front
  std::vector<Form*> modal_;   // modal forms, outermost first
  Form* main_ = nullptr;
  Form* active_ = nullptr;
  std::unique_ptr<MenuState> menu_;
  int fillCharacter_ = 176;
  int activeFrameBackground_ = 0;
  int dialogCount_ = 0;
  std::string failureText_;
  std::function<void()> onTerminate_;
  std::vector<std::unique_ptr<Form>> unloaded_;  // freed when no handler can still use them
  int loopDepth_ = 0;
};

// A form and a control addressed by name, for handlers that read and write
// other forms' properties: ui.form("Names").control("Text1").setText(...).
class ControlRef {
 public:
  ControlRef(Toolkit& toolkit, std::string form, std::string control, int index = -1)
      : toolkit_(&toolkit), form_(std::move(form)), control_(std::move(control)), index_(index) {}

  std::string caption() const { return toolkit_->caption(form_, control_, index_); }
  std::string text() const { return toolkit_->text(form_, control_, index_); }
  bool value() const { return toolkit_->value(form_, control_, index_); }
  bool checked() const { return toolkit_->checked(form_, control_); }
  bool visible() const { return toolkit_->visible(form_, control_, index_); }
  bool enabled() const { return toolkit_->enabled(form_, control_, index_); }

  void setCaption(std::string_view v) const { toolkit_->setCaption(form_, control_, v, index_); }
  void setText(std::string_view v) const { toolkit_->setText(form_, control_, v, index_); }
  void setValue(bool v) const { toolkit_->setValue(form_, control_, v, index_); }
  void setChecked(bool v) const { toolkit_->setChecked(form_, control_, v); }
  void setVisible(bool v) const { toolkit_->setVisible(form_, control_, v, index_); }
  void setEnabled(bool v) const { toolkit_->setEnabled(form_, control_, v, index_); }
  void setFocus() const { toolkit_->setFocus(form_, control_, index_); }

 private:
  Toolkit* toolkit_;
  std::string form_, control_;
  int index_;
};

class FormRef {
 public:
  FormRef(Toolkit& toolkit, std::string form) : toolkit_(&toolkit), form_(std::move(form)) {}

  ControlRef control(std::string_view name, int index = -1) const {
    return ControlRef(*toolkit_, form_, std::string(name), index);
  }
  ControlRef operator[](std::string_view name) const { return control(name); }
  bool loaded() const { return toolkit_->isLoaded(form_); }
  bool visible() const { return toolkit_->isVisible(form_); }
  void show() const { toolkit_->show(form_); }
  void showModal() const { toolkit_->showModal(form_); }
  void hide() const { toolkit_->hide(form_); }
  void unload() const { toolkit_->unload(form_); }
  void setFocus() const { toolkit_->setFocus(form_); }
  void clear() const { toolkit_->clear(form_); }
  std::string caption() const { return toolkit_->caption(form_, {}); }

 private:
  Toolkit* toolkit_;
  std::string form_;
};

}  // namespace kivoran::ui
