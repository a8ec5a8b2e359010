// A window of the program as the application holds it: its form, and what the script driver's
// `state` shows of it. The application knows no window by its own class; the list of kinds it
// is given says which windows there are.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/Form.h"

namespace korvane {

class App;

// One `name=value` line of the driver's `state`.
struct StateLine {
    std::string name;
    std::string value;
};

class Window {
  public:
    virtual ~Window() = default;
    virtual forms::Form& form() = 0;
    // This window's lines of `state` while it is loaded.
    virtual std::vector<StateLine> state() = 0;
};

// One kind of window: its name (the driver's `window=`), how one is made, and its lines of
// `state` while none is loaded. The first kind of a list is the window the program starts
// with and ends with: it lives as long as the application, and unloading it ends the program.
struct WindowKind {
    std::string name;
    std::function<std::unique_ptr<Window>(App&)> make;
    std::vector<StateLine> unloaded;
};

using WindowList = std::vector<WindowKind>;

// A window whose form is all there is to it: its state lines come from a function of the form.
template <class F>
class FormWindow : public Window {
  public:
    using Lines = std::vector<StateLine> (*)(F&);
    FormWindow(std::unique_ptr<F> form, Lines lines) : form_(std::move(form)), lines_(lines) {}
    F& form() override { return *form_; }
    std::vector<StateLine> state() override { return lines_(*form_); }

  private:
    std::unique_ptr<F> form_;
    Lines lines_;
};

}  // namespace korvane
