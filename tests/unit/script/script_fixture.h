// Shared fixture of the script engine tests: a clean engine, the console
// channel captured into a string, and helpers to run script texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/KVE_Scripts.h"

class ScriptTest : public ::testing::Test {
protected:
    static std::string& Console() {
        static std::string text;
        return text;
    }
    static std::string& Dialog() {
        static std::string text;
        return text;
    }
    static void CaptureConsole(const char* t) { Console() += t; }
    static void CaptureDialog(const char* t) { Dialog() += t; }

    void SetUp() override {
        KVE_ResetAllState();
        Console().clear();
        Dialog().clear();
        toConsole = CaptureConsole;
        toDialog = CaptureDialog;
        BuiltScriptCommandArrays();
    }
    void TearDown() override {
        for (KVE_scripter* s : owned_) DisposeScript(s);
        for (human_being* h : objects_) {
            RemoveHumanScripts(h);
            RemoveHumanVariables(h);
            delete h;
        }
        KVE_ResetAllState();
    }

    // Compiles a text (lines joined with CR, as script files are held) into a
    // record owned by the test.
    KVE_scripter* Compile(const std::string& text) {
        KVE_scripter* s = NewKVEScript(text.c_str());
        owned_.push_back(s);
        return s;
    }
    // Compiles and runs one pass.
    KVE_scripter* Run(const std::string& text) {
        KVE_scripter* s = Compile(text);
        ExecuteKVECommandScript(s);
        return s;
    }
    // Runs one instruction line through the table, as the text interpreter
    // does.
    static void Exec(const char* line) {
        char copy[kScriptLineSize];
        char cmd[kCommandWordSize];
        char parms[kLineParmsSize];
        KVE_CopyString(copy, line);
        MakeKVECommandOutOfLine(copy, cmd, parms);
        ExecuteKVECommand(cmd, parms, nullptr);
    }
    // A placed object, freed by the fixture.
    human_being* NewObject(const char* name) {
        human_being* h = new human_being();
        KVE_CopyString(h->name, name);
        objects_.push_back(h);
        return h;
    }
    // Attaches a compiled script to an object with an event mask.
    KVE_scripter* Attach(human_being* h, const std::string& text, long mask) {
        KVE_scripter* s = NewKVEScript(text.c_str());
        s->caller = h;
        s->eventMask = mask;
        KVE_scripter** link = &h->scripts;
        while (*link) link = &(*link)->next;
        *link = s;
        return s;
    }

    static variable_list& R() { return gScriptVars; }

private:
    std::vector<KVE_scripter*> owned_;
    std::vector<human_being*> objects_;
};

// Joins lines with CR, the line end of script texts in memory.
inline std::string Lines(std::initializer_list<const char*> lines) {
    std::string t;
    for (const char* l : lines) {
        t += l;
        t += '\r';
    }
    return t;
}
