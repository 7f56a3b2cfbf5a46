// SPDX-License-Identifier: MIT
#pragma once
// The forms toolkit: loads forms from their designs, runs the event loop and
// the nested loops of modal forms, dispatches keys and clicks to the
// program's handlers, and draws everything into the cell screen that the
// terminal shows.
//
// The toolkit's public header: with design.h, events.h and list_source.h
// the only ones of ui/toolkit/ that the form modules include (the layers
// test refuses the others), and it includes no other header of the toolkit.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/screen/cell_screen.h"
#include "ui/screen/event.h"
#include "ui/toolkit/design.h"
#include "ui/toolkit/events.h"
#include "ui/toolkit/list_source.h"

namespace kivoran::ui {

// The toolkit's own, kept out of this header.
class Form;
class Terminal;
class WindowStack;
struct Control;
struct OpenMenu;
struct Reaction;

// The buttons of a message box, and the button that ended it.
enum class MessageBoxStyle : std::uint8_t { OkOnly = 0, OkCancel = 1 };
enum class MessageBoxAnswer : std::uint8_t { Ok = 1, Cancel = 2 };

// The appearance settings the program changes, by their item numbers.
enum class AppearanceSetting : std::uint8_t { DesktopFillCharacter = 7, ActiveFrameBackground = 16 };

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
  // run() starts is the main form. Throws Failure for a binding to a control
  // or menu entry the design does not have, for an event that control cannot
  // raise, and for a control and event bound twice.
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

  // Lists. Their rows come from a source of the form module's, given to the
  // list in its form's Load for instance and kept while the form is loaded;
  // the list starts at the first row, selected.
  void setListSource(std::string_view form, std::string_view list, std::shared_ptr<ListSource> source,
                     int index = -1);
  // The source's rows changed: the list asks for their count again and reads
  // the rows it shows anew, keeping its selection where the rows still reach.
  void refreshList(std::string_view form, std::string_view list, int index = -1);
  // The rows the list knows of, and the selected one (nothing while it has none).
  std::size_t listCount(std::string_view form, std::string_view list, int index = -1);
  std::optional<std::size_t> listIndex(std::string_view form, std::string_view list, int index = -1);
  // Selects a row below listCount and scrolls it into view; raises no Click.
  void setListIndex(std::string_view form, std::string_view list, std::size_t row, int index = -1);

  // Modal dialogs and services.
  MessageBoxAnswer messageBox(std::string_view message, MessageBoxStyle style,
                              std::optional<std::string_view> title = std::nullopt);
  std::string inputDialog(std::string_view prompt, std::string_view title, std::string_view defaultText = {});
  void tone(int hertz, double ticks);
  void setAppearance(AppearanceSetting item, int value);
  int appearance(AppearanceSetting item) const;
  // Clears the whole screen in the given colours (what the program leaves
  // on the screen at its end).
  void clearScreen(int background, int foreground);
  // Draws the screen and shows it now, from inside a handler: a long piece
  // of work shows how far it got. Keys typed meanwhile wait for the loop.
  void refresh();
  // Work for the time the program waits with no input there (a count that
  // may lag behind what is shown): `step` runs again and again, the screen
  // drawn after each, until it returns false or `form` is unloaded. Input
  // is looked for between steps, so a step should take a few milliseconds
  // at most. One at a time: a new one replaces the one before, and an
  // empty one ends it.
  void whenIdle(std::string_view form, std::function<bool()> step);
  [[noreturn]] void endProgram(int status = 0);
  // What SIGTERM, SIGHUP, SIGINT and SIGQUIT do; ends the program with
  // status 0 by default.
  void setTerminateHandler(std::function<void()> handler) { onTerminate_ = std::move(handler); }

  // The screen as last drawn (tests read it through the headless terminal).
  const CellScreen& screen() const { return screen_; }

 private:
  struct Declared;
  class DialogScope;

  // The form registry.
  void undeclare(std::string_view form);
  Declared& declared(std::string_view form);
  const Declared* findDeclared(std::string_view form) const;
  Form& loaded(std::string_view form);  // loads on reference
  Form* liveForm(std::string_view form) const;
  Control& control(std::string_view form, std::string_view name, int index);
  Control& list(std::string_view form, std::string_view name, int index);
  bool alive(const Form* form) const;

  // Events.
  void raise(Form& form, std::string_view control, EventKind event, EventArgs& args);
  void raiseClick(Form& form, int control, std::size_t row = 0);
  void raiseChange(Form& form, int control);
  void raiseMenuClick(Form& form, int entry);
  void focusControl(Form& form, int control);

  // The loops: one helper runs every nested loop.
  void runNested(const std::function<bool()>& keepGoing, const std::function<void(const Event&)>& onEvent);
  void handle(const Event& event);
  void handleKey(const KeyEvent& key);
  void handlePaste(const PasteEvent& paste);
  bool pasteIntoFocus(std::u32string_view text);
  void handleMouse(const MouseEvent& mouse);
  void handleWheel(const WheelEvent& wheel);
  bool menuBarKey(const KeyEvent& key);
  bool windowKey(Form& form, const KeyEvent& key);
  bool accessKey(Form& form, char32_t letter);
  bool formConsumes(Form& form, const KeyEvent& key);
  void controlKey(Form& form, const KeyEvent& key);
  void moveOption(Form& form, int direction);
  // Does what a control asked after its own handling of a key or a click.
  void react(Form& form, int control, Reaction reaction);

  // Menus and window commands.
  int runMenu(OpenMenu& menu);                                // the chosen entry or -1
  void chooseFromMenu(Form& owner, int title, bool dropped);  // runMenu, then Click on the choice
  void runControlMenu(Form& form);
  void runMoveOrSize(Form& form, bool sizing);
  void runWindowCommand(Form& form, int command);
  bool windowCommandAllowed(const Form& form, int command) const;

  void draw();
  void present();
  bool runIdleStep();
  void beep();

  Terminal& terminal_;
  CellScreen screen_;
  CellScreen desktop_;  // the captured desktop for fill character 0
  std::vector<std::unique_ptr<Declared>> forms_;
  std::unique_ptr<WindowStack> windows_;
  OpenMenu* openMenu_ = nullptr;  // while a menu loop runs
  int fillCharacter_ = 176;       // the desktop's; 0: the captured screen
  int activeFrameBackground_ = 0;
  int dialogCount_ = 0;
  std::string failureText_;
  std::function<void()> onTerminate_;
  std::vector<std::unique_ptr<Form>> unloaded_;  // freed when no handler can still use them
  int loopDepth_ = 0;
  bool pasteStopped_ = false;       // the rest of the paste under way is dropped
  const Form* idleForm_ = nullptr;  // whose idle work runs
  std::function<bool()> idleStep_;
  int idleGeneration_ = 0;
};

}  // namespace kivoran::ui
