// The window the tests drive, built once for the whole run.
#include "gui_fixture.h"

namespace {

class WindowEnv : public testing::Environment {
public:
    void SetUp() override {
        SetFonts(FIELD_FONT);
        BuildMainWindow();
        MainWindow->show();
        Fl::check();
    }
};
testing::Environment* const env = testing::AddGlobalTestEnvironment(new WindowEnv);

}  // namespace
