// Creates a form's designed controls from its layout table.
#pragma once

#include <map>
#include <span>
#include <string>

#include "assets/Layouts.h"
#include "forms/Form.h"

namespace korvane::assets {

class BuiltControls {
  public:
    template <class T>
    T* get(const std::string& name) const {
        auto it = controls_.find(name);
        return it == controls_.end() ? nullptr : dynamic_cast<T*>(it->second);
    }
    std::map<std::string, forms::Control*> controls_;
    std::map<std::string, forms::Timer*> timers_;
    forms::Timer* timer(const std::string& name) const {
        auto it = timers_.find(name);
        return it == timers_.end() ? nullptr : it->second;
    }
};

// Sheets are not created as controls: the game copies from the embedded pictures directly.
BuiltControls buildForm(forms::Form& form, std::span<const ControlLayout> controls,
                        std::span<const TimerLayout> timers);

}  // namespace korvane::assets
