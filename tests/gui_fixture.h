// The window tests' shared fixture: the window built once for the run
// (gui_fixture.cpp), the message boxes and questions recorded instead of
// shown, the catalogue and settings reset before each test, and the
// transfers' fixture that connects to the simulated instrument.  The tests
// are split by the window's areas: settings and the parameter panel, boxes
// and the log, connecting, transfers, and a send's preview and undo.
#pragma once

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catline.h"
#include "catalogue/catwrite.h"
#include "catalogue/record.h"
#include "catalogue/transfer_engine.h"
#include "devlink/discovery_linux.h"
#include "devlink/serialports_linux.h"
#include "devlink/trace.h"
#include "fake_sysfs.h"
#include "gui/callbacks.h"
#include "gui/catalogue_state.h"
#include "gui/field_text.h"
#include "gui/platform.h"
#include "gui/preview.h"
#include "gui/send_options.h"
#include "gui/session.h"
#include "gui/settings.h"
#include "gui/undo.h"
#include "gui/widgets.h"
#include "gui/window.h"
#include "gui/worklog.h"
#include "sim/instrument.h"
#include "sim_process.h"
#include "test_record.h"
#include "test_util.h"

struct Message {
    std::string title, text;
};
inline std::vector<Message> Messages;
// Runs once when a box is shown (the box is modal: the flow waits in it).
inline void (*OnMessage)(const Message&) = nullptr;

inline void RecordMessage(const char* title, const char* text) {
    Messages.push_back({title, text});
    if (OnMessage) OnMessage(Messages.back());
}

// Questions are recorded like boxes and answered with Answer.
inline bool Answer = false;
inline bool RecordQuestion(const char* title, const char* text) {
    Messages.push_back({title, text});
    return Answer;
}

// The widget labelled `label` in `g` or in a group within it, or null.
// The window keeps no handle to its frames and pages.
inline Fl_Widget* Labelled(Fl_Group* g, const char* label) {
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* w = g->child(i);
        if (w->label() && std::strcmp(w->label(), label) == 0) return w;
        Fl_Group* inner = w->as_group();
        if (Fl_Widget* found = inner ? Labelled(inner, label) : nullptr) return found;
    }
    return nullptr;
}
inline Fl_Group* LabelledGroup(const char* label) {
    Fl_Widget* w = Labelled(MainWindow, label);
    return w ? w->as_group() : nullptr;
}

inline std::string Trimmed(const char* text) {
    std::string s = text;
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a);
}


class Gui : public testing::Test {
protected:
    WorkDir dir;
    std::string old_cwd;
    void SetUp() override {
        char cwd[4096];
        old_cwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        Answer = false;
        OnMessage = nullptr;
        Messages.clear();
        ResetWindow();
        unsetenv("VIST_PORTS");
        setenv("VIST_PORTS_FILE", "/nonexistent/vist_ports", 1);
    }
    void TearDown() override {
        Port.Disconnect();
        SysfsRoot = "/";
        DiscoveryHwdb = UdevHwdbLookup;
        if (chdir(old_cwd.c_str()) != 0) ADD_FAILURE();
    }
    // The window as at start, its boxes and questions recorded.
    static void ResetWindow() {
        ResetWindowState();
        MessageHook = RecordMessage;
        QuestionHook = RecordQuestion;
    }
    // The file chooser answers `path` from now on.
    static void ChooseFile(const std::string& path) {
        static std::string chosen;
        chosen = path;
        ChooseFileHook = [] { return chosen; };
    }
    // Types `text` into `field` and leaves it, as the toolkit then calls.
    static void Enter(Fl_Input* field, const char* text) {
        field->value(text);
        field->do_callback();
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> t;
        for (const Message& m : Messages) t.push_back(m.title);
        return t;
    }
};

using Strings = std::vector<std::string>;

// Fills slots 0..n-1 with names "Кабель k" and distinct diameters, as a
// load would: each slot holds data.
inline void FillSlots(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        CableRecord& r = Catalogue.records[i];
        r = TestRecord("Кабель " + std::to_string(i));
        SetParams(&r, {1.0f + static_cast<float>(i), 2.0f, 1.5f, 10.0f, 0.0175f, 0.028f}, 1.0f);
        Slots.filled[i] = 1;
    }
    Catalogue.count = n;
}

// The labels of the buttons in the shown window `w` and in groups within it.
inline void ButtonLabels(Fl_Group* g, Strings* out) {
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* c = g->child(i);
        if (dynamic_cast<Fl_Button*>(c) && c->visible() && c->label()) out->push_back(c->label());
        if (Fl_Group* inner = c->as_group()) ButtonLabels(inner, out);
    }
}

// The first `n` of the simulator's built-in records.
inline std::vector<CableRecord> BuiltinRecords(uint32_t n) {
    const auto builtin = NewCatalogue();
    FillBuiltinCatalogue(builtin.get(), CATALOGUE_SLOTS);
    return {builtin->records, builtin->records + n};
}

inline std::string FileFor(const std::vector<CableRecord>& records) {
    static char line[CATLINE_MAX];
    std::string s(line, FormatHeader(line, sizeof line));
    s += "\r\n";
    for (const CableRecord& r : records) s += std::string(line, FormatRecordLine(line, sizeof line, r)) + "\r\n";
    return s;
}

class Transfer : public Gui {
protected:
    // The send's steps one by one: these tests write without the preview
    // and the copy (both on as the window starts), which the tests of the
    // preview and the undo turn on.
    void SetUp() override {
        Gui::SetUp();
        PreviewBeforeSendCheck->value(0);
        CopyBeforeSendCheck->value(0);
    }
    // Opens the simulator's line through the manual port and identifies it.
    void ConnectTo(const Sim& sim) {
        setenv("VIST_PORTS", ("COM9=" + sim.line).c_str(), 1);
        PortModeChoice->value("РУЧН");
        PortModeChoice->do_callback();
        Enter(PortNumberField, "9");
        COM_Search(SearchButton, nullptr);
        ASSERT_TRUE(Port.IsOpen());
        Messages.clear();
    }
    // Old contents, to see what a flow leaves alone.
    void MarkSlots(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) std::strcpy(Catalogue.records[i].name, ("old" + std::to_string(i)).c_str());
    }
};

// The files in `dir` whose names begin with `prefix`.
inline Strings FilesStartingWith(const std::string& dir, const std::string& prefix) {
    Strings names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// A write request in the simulator's frame log (hex bytes).
inline bool IsWriteFrame(const std::string& hex) { return hex.rfind("23 23 1B FF 00 85 02", 0) == 0; }
