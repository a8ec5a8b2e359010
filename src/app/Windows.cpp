// Where the two windows are made: the one file of the application that knows them by their
// own classes. Everything else of it sees forms.
#include "app/App.h"
#include "game/FrmGame.h"
#include "title/FrmTitle.h"

namespace korvane {

std::unique_ptr<forms::Form> App::makeTitle() {
    return std::make_unique<FrmTitle>(*this);
}

std::unique_ptr<forms::Form> App::makeGame() {
    return std::make_unique<FrmGame>(*this);
}

FrmTitle& App::title() {
    return static_cast<FrmTitle&>(*title_);
}

FrmGame* App::game() {
    return static_cast<FrmGame*>(game_.get());
}

}  // namespace korvane
