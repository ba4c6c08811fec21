// Remembered settings across runs of the window.  Each run is a process of
// its own: this program started again with "--window" builds the window as
// Vist_Link does, restores the settings, makes the changes named on its
// command line through the widgets, and prints the settings then in use.
// Every test keeps its preferences in a new empty HOME and XDG_CONFIG_HOME.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogue/record.h"
#include "gui/catalogue_state.h"
#include "gui/platform.h"
#include "gui/settings.h"
#include "gui/settings_store.h"
#include "gui/widgets.h"
#include "gui/window.h"

namespace fs = std::filesystem;

namespace {

std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a);
}

// --- The window process ------------------------------------------------------

// One change "what=text" made the way the toolkit delivers it: the widget's
// text (for the look, its menu entry) set and its callback run.
bool Change(const std::string& change) {
    const size_t eq = change.find('=');
    if (eq == std::string::npos) return false;
    const std::string what = change.substr(0, eq), text = change.substr(eq + 1);
    Fl_Widget* w = nullptr;
    if (what == "look") {
        const int entry = LookChoice->find_index(text.c_str());
        if (entry < 0) return false;
        LookChoice->value(entry);
        w = LookChoice;
    } else if (what == "count") {
        RecordCountField->value(text.c_str());
        w = RecordCountField;
    } else if (what == "mode") {
        PortModeChoice->value(text.c_str());
        w = PortModeChoice;
    } else if (what == "port") {
        PortNumberField->value(text.c_str());
        w = PortNumberField;
    } else if (what == "verify" || what == "copy" || what == "preview") {
        Fl_Check_Button* option = what == "verify" ? VerifyAfterSendCheck
                                  : what == "copy" ? CopyBeforeSendCheck
                                                   : PreviewBeforeSendCheck;
        option->value(text == "1" ? 1 : 0);
        w = option;
    } else {
        return false;
    }
    w->do_callback();
    return true;
}

int RunWindow(int argc, char** argv) {
    Fl::scheme("gtk+");
    SetFonts(FIELD_FONT);
    BuildMainWindow();
    RestoreSettings();
    MainWindow->show();
    Fl::check();
    for (int i = 2; i < argc; ++i)
        if (!Change(argv[i])) return 2;
    const char* look = Fl::scheme();
    std::printf("look=%s\n", look ? look : "base");
    std::printf("chooser=%s\n", LookChoice->text() ? LookChoice->text() : "");
    std::printf("count=%u\n", Catalogue.count);
    std::printf("count_field=%s\n", Trimmed(RecordCountField->value()).c_str());
    std::printf("mode=%s\n", PortModeChoice->value());
    std::printf("port=%u\n", ManualPortNumber);
    std::printf("port_field=%s\n", Trimmed(PortNumberField->value()).c_str());
    std::printf("port_active=%d\n", PortNumberField->active() ? 1 : 0);
    std::printf("verify=%d\n", VerifyAfterSendCheck->value() ? 1 : 0);
    std::printf("copy=%d\n", CopyBeforeSendCheck->value() ? 1 : 0);
    std::printf("preview=%d\n", PreviewBeforeSendCheck->value() ? 1 : 0);
    return 0;
}

// --- The tests ---------------------------------------------------------------

using Settings = std::map<std::string, std::string>;

// What a run with nothing stored shows.
const Settings DESIGNED = {
    {"look", "gtk+"},   {"chooser", "gtk+"}, {"count", "100"},  {"count_field", "100"},
    {"mode", "АВТО"},   {"port", "0"},       {"port_field", "0"}, {"port_active", "0"},
    {"verify", "0"},    {"copy", "1"},         {"preview", "1"},
};

// `base` with the given entries replaced.
Settings With(Settings base, const Settings& changes) {
    for (const auto& [k, v] : changes) base[k] = v;
    return base;
}

class SettingsStore : public testing::Test {
protected:
    fs::path home;

    void SetUp() override {
        char pattern[] = "/tmp/vist_settings.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(home); }

    // Starts a window process with `changes`; returns the settings it printed.
    Settings Run(const std::vector<std::string>& changes = {}) {
        int out[2];
        if (pipe(out) != 0) return {};
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<const char*> args = {"settings_store_tests", "--window"};
            for (const auto& c : changes) args.push_back(c.c_str());
            args.push_back(nullptr);
            execv("/proc/self/exe", const_cast<char* const*>(args.data()));
            _exit(127);
        }
        close(out[1]);
        std::string text;
        char buf[512];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "window process status " << status;
        Settings s;
        size_t at = 0;
        for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
            const std::string line = text.substr(at, nl - at);
            const size_t eq = line.find('=');
            if (eq != std::string::npos) s[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return s;
    }

    // Writes stored values directly, as another run (or damage) left them.
    void Store(const Settings& values) {
        Fl_Preferences store(Fl_Preferences::USER, SETTINGS_VENDOR, SETTINGS_APPLICATION);
        for (const auto& [k, v] : values) store.set(k.c_str(), v.c_str());
        store.flush();
    }

    // The preferences files written under the test's home.
    std::vector<fs::path> StoreFiles() {
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(home))
            if (e.is_regular_file() && e.path().extension() == ".prefs") files.push_back(e.path());
        return files;
    }
};

TEST_F(SettingsStore, FirstRunStartsAsDesignedAndStoresNothing) {
    EXPECT_EQ(Run(), DESIGNED);
    EXPECT_TRUE(StoreFiles().empty());
}

// Changes made in one run, as the next run shows them.
TEST_F(SettingsStore, ChangesSurviveARestart) {
    struct Case {
        std::vector<std::string> changes;
        Settings next;
    };
    const Case cases[] = {
        {{"look=plastic", "count=42", "mode=РУЧН", "port=7"},
         With(DESIGNED, {{"look", "plastic"}, {"chooser", "plastic"}, {"count", "42"},
                         {"count_field", "42"}, {"mode", "РУЧН"}, {"port", "7"},
                         {"port_field", "7"}, {"port_active", "1"}})},
        // The number given in РУЧН stays when the mode goes back to АВТО.
        {{"mode=РУЧН", "port=12", "mode=АВТО"}, With(DESIGNED, {{"port", "12"}})},
        // Typed input is forced before it is kept.
        {{"count=1500", "mode=РУЧН", "port=-1"},
         With(DESIGNED, {{"count", "999"}, {"count_field", "999"}, {"mode", "РУЧН"},
                         {"port", "256"}, {"port_field", "256"}, {"port_active", "1"}})},
        // A number typed while the mode is not РУЧН is not taken.
        {{"mode=РУЧ", "port=9"}, DESIGNED},
        {{"look=base", "count=1"}, With(DESIGNED, {{"look", "base"}, {"chooser", "base"},
                                                   {"count", "1"}, {"count_field", "1"}})},
        // The send's options, each on its own, and one turned off again.
        {{"verify=1"}, With(DESIGNED, {{"verify", "1"}})},
        // The copy starts on (a send can be undone): turned off, it stays
        // off, the stored value winning over the start value; on again, on.
        {{"copy=0"}, With(DESIGNED, {{"copy", "0"}})},
        {{"copy=0", "copy=1"}, DESIGNED},
        {{"verify=1", "copy=0", "verify=0"}, With(DESIGNED, {{"copy", "0"}})},
        // The preview starts on: turned off, it stays off; on again, on.
        {{"preview=0"}, With(DESIGNED, {{"preview", "0"}})},
        {{"preview=0", "preview=1"}, DESIGNED},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& ch : c.changes) name += ch + " ";
        SCOPED_TRACE(name);
        fs::remove_all(home);
        fs::create_directory(home);
        Run(c.changes);
        EXPECT_EQ(Run(), c.next);
        EXPECT_EQ(Run(), c.next) << "a run without changes keeps them";
    }
    // The store is where HOME or XDG_CONFIG_HOME put it, and nowhere else.
    EXPECT_EQ(StoreFiles().size(), 1u);
}

// Values from an earlier run with one of them damaged: that one starts as
// designed, the others are restored.
TEST_F(SettingsStore, ABadStoredValueFallsBackToItsStartValue) {
    const Settings good = {{KEY_LOOK, "plastic"},
                           {KEY_RECORD_COUNT, "42"},
                           {KEY_PORT_MODE, "РУЧН"},
                           {KEY_PORT_NUMBER, "7"},
                           {KEY_VERIFY_AFTER_SEND, "1"},
                           {KEY_COPY_BEFORE_SEND, "0"},
                           {KEY_PREVIEW_BEFORE_SEND, "0"}};
    const Settings restored =
        With(DESIGNED, {{"look", "plastic"}, {"chooser", "plastic"}, {"count", "42"},
                        {"count_field", "42"}, {"mode", "РУЧН"}, {"port", "7"},
                        {"port_field", "7"}, {"port_active", "1"}, {"verify", "1"}, {"copy", "0"},
                        {"preview", "0"}});
    const Settings startCount = {{"count", "100"}, {"count_field", "100"}};
    const Settings startPort = {{"port", "0"}, {"port_field", "0"}};
    const Settings startMode = {{"mode", "АВТО"}, {"port_field", "0"}, {"port_active", "0"}};
    const Settings startLook = {{"look", "gtk+"}, {"chooser", "gtk+"}};
    struct Case {
        const char* key;
        const char* value;
        Settings shown;
    };
    const Case cases[] = {
        {KEY_RECORD_COUNT, "0", startCount},
        {KEY_RECORD_COUNT, "1000", startCount},
        {KEY_RECORD_COUNT, "-5", startCount},
        {KEY_RECORD_COUNT, "abc", startCount},
        {KEY_RECORD_COUNT, "12abc", startCount},
        {KEY_RECORD_COUNT, " 42", startCount},
        {KEY_RECORD_COUNT, "", startCount},
        {KEY_RECORD_COUNT, "99999999999999999999", startCount},
        {KEY_PORT_NUMBER, "0", startPort},
        {KEY_PORT_NUMBER, "257", startPort},
        {KEY_PORT_NUMBER, "7x", startPort},
        {KEY_PORT_NUMBER, "COM7", startPort},
        {KEY_PORT_MODE, "РУЧ", startMode},
        {KEY_PORT_MODE, "manual", startMode},
        {KEY_PORT_MODE, "", startMode},
        {KEY_LOOK, "oxygen", startLook},
        {KEY_LOOK, "GTK+", startLook},
        {KEY_LOOK, "", startLook},
        {KEY_VERIFY_AFTER_SEND, "2", {{"verify", "0"}}},
        {KEY_VERIFY_AFTER_SEND, "yes", {{"verify", "0"}}},
        // The copy, on at start, stays on unless "0" is stored.
        {KEY_COPY_BEFORE_SEND, "01x", {{"copy", "1"}}},
        {KEY_COPY_BEFORE_SEND, "", {{"copy", "1"}}},
        // The preview, on at start, stays on unless "0" is stored.
        {KEY_PREVIEW_BEFORE_SEND, "2", {{"preview", "1"}}},
        {KEY_PREVIEW_BEFORE_SEND, "", {{"preview", "1"}}},
        // Values at the ends of their ranges are kept.
        {KEY_RECORD_COUNT, "999", {{"count", "999"}, {"count_field", "999"}}},
        {KEY_PORT_NUMBER, "256", {{"port", "256"}, {"port_field", "256"}}},
        {KEY_PORT_MODE, "АВТО", startMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=\"" + c.value + "\"");
        fs::remove_all(home);
        fs::create_directory(home);
        Settings stored = good;
        stored[c.key] = c.value;
        Store(stored);
        EXPECT_EQ(Run(), With(restored, c.shown));
    }
}

// The look stored is the look picked, and one picked in a later run
// replaces it.
TEST_F(SettingsStore, TheLastChangeWins) {
    Run({"look=gleam", "count=5"});
    Run({"look=plastic", "count=6", "count=7"});
    const Settings s = Run();
    EXPECT_EQ(s.at("look"), "plastic");
    EXPECT_EQ(s.at("count"), "7");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--window") == 0) return RunWindow(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // The X server resets itself whenever its last client leaves, and
    // refuses connections while it does: the moment between one window
    // run's end and the next one's start.  The runner stays connected.
    Fl::screen_count();
    return RUN_ALL_TESTS();
}
