// The look chooser of "Настройки": the toolkit's own on FLTK 1.4, the
// stand-in of gui/fltk_compat on FLTK 1.3.  Runs under a virtual X server.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <string>
#include <vector>

#include "gui/fltk_compat.h"

namespace {

// The toolkit's looks in its own order.
#if FL_API_VERSION >= 10400
const std::vector<std::string> LOOKS = {"base", "plastic", "gtk+", "gleam", "oxy"};
#else
const std::vector<std::string> LOOKS = {"base", "plastic", "gtk+", "gleam"};
#endif

std::string Now() { return Fl::scheme() ? Fl::scheme() : "base"; }

TEST(LookChoice, ListsTheLooksShowsTheCurrentOneAndSwitchesAtOnce) {
    Fl::scheme("gtk+");
    Fl_Window window(200, 60);
    Fl_Scheme_Choice choice(10, 10, 100, 25);
    window.end();
    window.show();
    Fl::check();

    std::vector<std::string> listed;
    for (int i = 0; i < choice.size() - 1; ++i)
        if (choice.text(i)) listed.push_back(choice.text(i));
    EXPECT_EQ(listed, LOOKS);
    ASSERT_NE(choice.text(), nullptr);
    EXPECT_STREQ(choice.text(), "gtk+");

    for (const char* look : {"plastic", "plastic", "base", "oxy", "gtk+"}) {
        int index = choice.find_index(look);
        if (index < 0) continue;   // not a look of this toolkit version
        choice.value(index);
        choice.do_callback();
        Fl::check();
        EXPECT_EQ(Now(), look) << "after picking " << look;
        EXPECT_STREQ(choice.text(), look);
    }
    window.hide();
}

}  // namespace
