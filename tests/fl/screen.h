// A person at the screen for the widgets' tests: xdotool moves, presses,
// drags and types while FLTK's loop runs on the test's main thread.
#pragma once

#include <FL/Enumerations.H>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class Fl_Browser;
class Fl_Window;

namespace pixlib {

namespace screen {
// Polls `done` until it holds or `limit` passes; the last answer.
bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit);
// `session` shows a window and runs FLTK's loop while `act` runs on a
// second thread; the acts below return once FLTK has handled their events.
void session(Fl_Window &window, const std::function<void()> &act);
void move(int x, int y); // window coordinates
void press(int button = 1);
void release(int button = 1);
void click(int button = 1);
void key(const std::string &name); // an X key name: "Down", "Return", "Control_R"
void keyDown(const std::string &name);
void keyUp(const std::string &name);
void type(const std::string &text);
void locked(const std::function<void()> &work);
void onMain(const std::function<void()> &work);
std::vector<unsigned char> pixels(int x, int y, int w, int h);
// A browser's lines, all in its text font, from the top of its content
// within the box it draws.
Fl_Boxtype drawnBox(const Fl_Browser &browser);
int lineHeight(Fl_Browser &browser);
int lineCentre(Fl_Browser &browser, int line);
} // namespace screen

} // namespace pixlib
